#!/usr/bin/env bash
# The Windows program whose page memory runs out at its first page
# (pelk_out_of_memory.exe) under Wine: the viewer ends through the driver's
# end, with "Out of memory" alone on standard error and status 1; started as
# from Explorer, without standard error, it shows the message in a message
# box and leaves no caught output in the temporary folder.
# Usage: out_of_memory.sh PELK_OUT_OF_MEMORY_EXE DIRECTORY_WITH_SDL_DLL
set -euo pipefail
. "$(dirname "$0")/../window/lib.sh"
start_xvfb
unset SDL_VIDEODRIVER
cd "$tmp"
mkdir program
cp "$1" program/pelk.exe
cp "$2/SDL.dll" program/
exe=$tmp/program/pelk.exe
head -c 200000 /dev/urandom >x.bin
failed=0

status=0
# A pass, for Wine's loader failing after one (scripts/lib/wine-run.sh).
printf 'Out of memory\n' >pass.stderr
PELK_WINE_PASS_STDERR=$tmp/pass.stderr timeout 90 wine "$exe" x.bin >stdout 2>stderr || status=$?
if [ "$status" -ne 1 ] || [ -s stdout ] || ! cmp -s pass.stderr stderr; then
  echo "FAIL with standard error: status $status; standard output:"
  cat -A stdout
  echo "standard error:"
  cat -A stderr
  failed=1
fi

# Wine's temporary folder, where the caught output lives while Pelk runs, in
# a file named pel*.tmp (GetTempFileName takes three letters of "pelk").
temp=$(wine winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)
[ -d "$temp" ] || { echo "no temporary folder: $temp"; exit 1; }
before=$(find "$temp" -maxdepth 1 -name 'pel*.tmp' | sort)
status=0
env WINEDEBUG=-all,+msgbox timeout 90 wine start /wait /unix "$exe" "$(wine winepath -w "$tmp/x.bin" 2>/dev/null | tr -d '\r')" \
  >stdout 2>wine.log &
started=$!
if box=$(timeout 60 xdotool search --sync --onlyvisible --name '^Pelk$'); then
  acting_on_window
  xdotool windowfocus --sync "${box%%$'\n'*}" key Return
else
  echo "FAIL without standard error: no message box"
  failed=1
fi
wait "$started" || status=$?
rm -f "$PELK_WINE_ACTED_ON"
shown=$(sed -n 's/^.*trace:msgbox:MSGBOX_OnInit //p' wine.log)
if [ "$status" -ne 1 ] || [ "$shown" != 'L"Out of memory\n"' ]; then
  echo "FAIL without standard error: status $status, message box $shown"
  failed=1
fi
after=$(find "$temp" -maxdepth 1 -name 'pel*.tmp' | sort)
if [ "$after" != "$before" ]; then
  echo "FAIL without standard error: left in $temp:"
  comm -13 <(echo "$before") <(echo "$after") | tee left
  xargs -r -d '\n' rm -f <left
  failed=1
fi
exit "$failed"
