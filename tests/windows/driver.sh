#!/usr/bin/env bash
# pelk.exe's start-up messages and exit statuses under Wine are the Linux
# program's: usage, a missing file, a directory, a device, names beyond
# ASCII, an overlong name, an unreadable file (unless run as root, who reads
# every file); and where standard error goes nowhere, a message box.
# Usage: driver.sh PELK_WINE (the script made from pelk-wine.in)
set -euo pipefail
PELK=$1
. "$(dirname "$0")/../window/lib.sh"

start_xvfb
cd "$tmp"
mkdir pictures папка
printf 'secret' >secret.bin
chmod 000 secret.bin
usage_of() { printf '%s\n\nusage: %s filename\n' "${banner:1:-1}" "$1"; }
# The program's name as Windows gives it: the full path of pelk.exe.
exe=$(sed -n "s/^exec wine '\(.*\)' .*/\1/p" "$PELK")
argument_0=$(wine winepath -w "$exe" 2>/dev/null | tr -d '\r')

overlong=$(printf 'n%.0s' {1..300})

# Each case: a label, the expected standard error, then the arguments.
cases=(
  "no_argument|$(usage_of "$argument_0")|"
  "two_arguments|$(usage_of "$argument_0")|a.bin|b.bin"
  "missing_file|missing.bin: No such file or directory|missing.bin"
  "empty_name|No such file or directory|"
  "directory|pictures: Is a directory|pictures"
  "device|NUL: Not a regular file or block device|NUL"
  "missing_name_beyond_ascii|нет.bin: No such file or directory|нет.bin"
  "directory_name_beyond_ascii|папка: Is a directory|папка"
  "missing_name_with_conversions|%s%n%x%%.bin: No such file or directory|%s%n%x%%.bin"
  "overlong_name|$overlong: File name too long|$overlong"
)
[ "$(id -u)" -eq 0 ] || cases+=("unreadable_file|secret.bin: Permission denied|secret.bin")

failed=0
for case in "${cases[@]}"; do
  IFS='|' read -r -d '' -a fields < <(printf '%s\0' "$case")
  label=${fields[0]} expected=${fields[1]}$'\n'
  arguments=("${fields[@]:2}")
  # "a||" splits into two fields: a case with one empty argument says so.
  [[ $case != *'|' ]] || arguments+=("")
  [ "$label" != no_argument ] || arguments=()
  status=0
  # A pass, for Wine's loader failing after one (scripts/lib/wine-run.sh).
  printf '%s' "$expected" >pass.stderr
  PELK_WINE_PASS_STDERR=$tmp/pass.stderr timeout 30 "$PELK" "${arguments[@]}" >stdout 2>stderr || status=$?
  if [ "$status" -ne 1 ] || [ -s stdout ] || ! cmp -s pass.stderr stderr; then
    echo "FAIL $label: status $status; standard output:"
    cat -A stdout
    echo "standard error:"
    cat -A stderr
    failed=1
  fi
done
# Started as from Explorer, without standard error: a failed start shows its
# messages in a message box (Wine's msgbox channel tells its text) and a
# normal quit shows nothing. Sets status.
run_without_stderr() {
  status=0
  env -u SDL_VIDEODRIVER WINEDEBUG=-all,+msgbox timeout 30 wine start /wait /unix "$exe" "$1" >stdout 2>wine.log &
  local started=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "$2") || { echo "no window $2"; return 1; }
  window=${window%%$'\n'*}
  acting_on_window
  xdotool windowfocus --sync "$window" key "$3"
  wait "$started" || status=$?
  rm -f "$PELK_WINE_ACTED_ON"
}
expected='L"missing.bin: No such file or directory\n"'
run_without_stderr missing.bin '^Pelk$' Return
shown=$(sed -n 's/^.*trace:msgbox:MSGBOX_OnInit //p' wine.log)
if [ "$status" -ne 1 ] || [ "$shown" != "$expected" ]; then
  echo "FAIL message box: status $status, text $shown"
  failed=1
fi
# Wine's start runs the program elsewhere: the file by its full name.
head -c 5000 /dev/zero >x.bin
run_without_stderr "$(wine winepath -w "$tmp/x.bin" 2>/dev/null | tr -d '\r')" 'x\.bin - Pelk$' Escape
if [ "$status" -ne 0 ] || grep -q msgbox wine.log; then
  echo "FAIL quit without standard error: status $status"
  cat wine.log
  failed=1
fi
exit "$failed"
