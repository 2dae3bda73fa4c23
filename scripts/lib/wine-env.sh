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
# On a loaded machine Wine now and then fails a right program: it ends, with
# a signal or a status, before the program has said anything (every program
# run here says something when it fails), or the program ends and then
# Wine's loader fails an assertion on the way out ("Inconsistency detected by
# ld.so: dl-fini.c: ... _dl_fini"), which takes the program's status with it.
# The wrapper of wine runs such a program once more, and only such a one: a
# program that fails, or that the wrapper's caller stops, is not. The output
# of a run comes when it ends, the retried run's in the place of the first;
# each retry is noted in wine-retries.log, which scripts/test-windows prints.
export WINEPREFIX=$1/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TMPDIR=$1/tmp
mkdir -p "$TMPDIR"
if [[ :$PATH: != *":$1/bin:"* ]]; then
  mkdir -p "$1/bin" "$1/wine-runs"
  printf '#!/bin/sh\nunset TMPDIR\nexec '\''%s'\'' "$@"\n' "$(command -v wineserver)" >"$1/bin/wineserver"
  cat >"$1/bin/wine" <<WRAPPER
#!/usr/bin/env bash
unset TMPDIR
out=\$(mktemp -p '$1/wine-runs') err=\$(mktemp -p '$1/wine-runs')
trap 'rm -f "\$out" "\$err"' EXIT
# Its own standard input, which a program run in the background would not get.
exec 3<&0
child= stopped=
trap 'stopped=1; [ -z "\$child" ] || kill -TERM "\$child" 2>/dev/null' TERM INT HUP
for attempt in 1 2; do
  '$(command -v wine)' "\$@" <&3 >"\$out" 2>"\$err" &
  child=\$!
  # A trapped signal ends the wait before the program does.
  while wait "\$child" 2>/dev/null; status=\$?; kill -0 "\$child" 2>/dev/null; do :; done
  child= why=
  if [ "\$attempt" = 2 ] || [ -n "\$stopped" ]; then
    break
  elif [ "\$status" -ne 0 ] && [ ! -s "\$out" ] && [ ! -s "\$err" ]; then
    why="Wine ended before the program said anything"
  elif grep -q '^Inconsistency detected by ld.so: .*_dl_fini' "\$err"; then
    why="Wine's loader failed its assertion as the program ended"
  else
    break
  fi
  echo "\$(date -u +%T) wine \$*: \$why (status \$status); run once more" >>'$1/wine-retries.log'
done
cat "\$out"
cat "\$err" >&2
exit "\$status"
WRAPPER
  chmod +x "$1/bin/wine" "$1/bin/wineserver"
  export PATH=$1/bin:$PATH
fi
