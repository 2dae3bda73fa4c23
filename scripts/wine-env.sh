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
export WINEPREFIX=$1/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TMPDIR=$1/tmp
mkdir -p "$TMPDIR"
if [[ :$PATH: != *":$1/bin:"* ]]; then
  mkdir -p "$1/bin"
  for tool in wine wineserver; do
    printf '#!/bin/sh\nunset TMPDIR\nexec '\''%s'\'' "$@"\n' "$(command -v "$tool")" >"$1/bin/$tool"
    chmod +x "$1/bin/$tool"
  done
  export PATH=$1/bin:$PATH
fi
