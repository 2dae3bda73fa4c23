# shellcheck shell=bash
# Sourced with the Windows build directory: Wine in a prefix of Pelk's own
# there (made on first use), quiet, and without offering to install Mono or
# Gecko into it. What runs from here gets a temporary directory of its own in
# the build tree, which the Windows stage checks is left empty.
#
# Wine itself runs without TMPDIR: Debian 13's Wine aborts at start ("free():
# invalid pointer") wherever TMPDIR is set and there is no /run/user/UID, as
# in a container or on CI. wine and wineserver are found first in bin/, as
# wrappers that unset it, so that whatever starts Wine from here (CMake and
# CTest too) starts it so. Wine keeps its server's socket directory where it
# does by default, in /run/user/UID or else in /tmp; that is Wine's own.
#
# That wine is scripts/lib/wine-run.sh, which runs a program once more where
# Wine failed it rather than the program failing, and keeps each run's output
# in wine-runs/ while it runs; each retry is noted in wine-retries.log, which
# scripts/test-windows prints with what such runs left after a SIGKILL.
export WINEPREFIX=$1/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TMPDIR=$1/tmp
mkdir -p "$TMPDIR" "$1/wine-runs"
if [[ :$PATH: != *":$1/bin:"* ]]; then
  mkdir -p "$1/bin"
  printf '#!/bin/sh\nunset TMPDIR\nexec '\''%s'\'' "$@"\n' "$(command -v wineserver)" >"$1/bin/wineserver"
  printf '#!/bin/sh\nunset TMPDIR\nexec bash '\''%s'\'' '\''%s'\'' '\''%s'\'' "$@"\n' \
    "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-run.sh" "$(command -v wine)" "$1" >"$1/bin/wine"
  chmod +x "$1/bin/wine" "$1/bin/wineserver"
  export PATH=$1/bin:$PATH
fi

# pelk_wine_killed_runs DIR: prints what the runs of DIR's wine that were
# killed (SIGKILL, as at a CTest timeout) had said, and removes their folders,
# which outlive only such an end.
pelk_wine_killed_runs() {
  local run output
  for run in "$1/wine-runs"/*/; do
    [ -d "$run" ] || continue
    echo "Killed before it ended: $(cat "$run/command"); what it said:"
    for output in "$run"*.out "$run"*.err; do
      [ ! -s "$output" ] || sed "s/^/  ${output##*/}: /" "$output"
    done
    rm -rf "$run"
  done
}
