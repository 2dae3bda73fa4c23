#!/usr/bin/env bash
# Pelk's window shows exactly what pelk_snapshot renders for the same file and
# keys, through both modes, every format, the keypad, Shift and Num Lock.
# Usage: frames.sh PELK SNAPSHOT [ROOM]
# ROOM, where given, is a program whose status 0 says that PELK's cache can
# open a file of the size limit (support/cache_room_main.cpp); where it
# cannot, the cases of huge.bin are skipped, and so is the test (status 77)
# once every other case has passed.
set -euo pipefail
PELK=$1 SNAPSHOT=$2 ROOM=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

# The cases, one a line: a file, then keys (see sequences.txt and
# sequences_desktop.txt).
mapfile -t cases < <(grep -hv '^#' "$here/sequences.txt" "$here/sequences_desktop.txt")
skipped=0
if [ -n "$ROOM" ] && ! "$ROOM" 2>/dev/null; then
  echo "skipped: the cases of huge.bin, for the cache cannot reserve a 4 GiB file's buffer here"
  mapfile -t cases < <(printf '%s\n' "${cases[@]}" | grep -v '^huge\.bin')
  skipped=1
fi

# pelk_snapshot names that xdotool calls otherwise; letters and digits are the same.
declare -A xdotool_key=(
  [up]=Up [down]=Down [left]=Left [right]=Right [pgup]=Prior [pgdn]=Next [home]=Home [end]=End
  [,]=comma [.]=period [<]=less [>]=greater [+]=plus [-]=minus
  [return]=Return [tab]=Tab [backspace]=BackSpace [delete]=Delete [insert]=Insert [numlock]=Num_Lock
)
# Keypad keys as raw keycodes (a keysym name would make xdotool toggle Num
# Lock), with the key each stands for; kp5 and kp0 type their digit only
# while Num Lock is on.
declare -A keypad=(
  [kp7]="79 home" [kp8]="80 up" [kp9]="81 pgup" [kp4]="83 left" [kp5]="84"
  [kp6]="85 right" [kp1]="87 end" [kp2]="88 down" [kp3]="89 pgdn" [kp0]="90"
)
numlock=0

# Sets xkey and skey to what xdotool and pelk_snapshot call one key of a
# case; skey is empty for a key that yields no code.
translate() {
  local key=$1 modifiers=() shift=
  while [[ $key =~ ^(shift|ctrl|alt)-(.+)$ ]]; do
    modifiers+=("${BASH_REMATCH[1]}")
    [ "${BASH_REMATCH[1]}" != shift ] || shift=1
    key=${BASH_REMATCH[2]}
  done
  if [[ -v keypad[$key] ]]; then
    read -r xkey skey <<<"${keypad[$key]}"
    [ -n "$skey" ] || [ "$numlock" -eq 0 ] || skey=${key#kp}
  elif [[ -v xdotool_key[$key] ]]; then
    xkey=${xdotool_key[$key]} skey=$key
  else
    xkey=$key skey=$key
  fi
  case $key in
    numlock) numlock=$((1 - numlock)) skey= ;;
    return | tab | backspace | delete | insert) skey= ;;
  esac
  local modifier
  for modifier in "${modifiers[@]}"; do xkey=$modifier+$xkey; done
  [ -n "$shift" ] && [ -n "$skey" ] || return 0
  case $skey in
    home) skey=start ;;
    end) skey=last ;;
    pgup | pgdn) ;;
    *) skey=shift-$skey ;;
  esac
}

start_xvfb
cd "$tmp"
bash "$here/fixtures.sh"
# The files of sequences_desktop.txt: noise just below the limit of 5 GiB, and
# a name beyond ASCII.
dd if=noise.bin of=huge.bin bs=100000 oflag=seek_bytes seek=$((0xFFF00000 - 100000)) status=none
truncate -s 5G huge.bin
cp small.bin файл.bin

failed=0
n=0
for case in "${cases[@]}"; do
  read -r -a words <<<"$case"
  n=$((n + 1))
  xkeys=() skeys=()
  for key in "${words[@]:1}"; do
    translate "$key"
    xkeys+=("$xkey")
    [ -z "$skey" ] || skeys+=("$skey")
  done
  "$SNAPSHOT" "${words[0]}" "$n.expected.png" "${skeys[@]}"
  start_pelk "${words[0]}"
  [ ${#xkeys[@]} -eq 0 ] || xdotool key --delay 40 "${xkeys[@]}"
  expect_frame "$n.expected.png" "case $n ($case)" || failed=1
  xdotool key Escape
  expect_normal_quit
done
[ "$failed" -eq 1 ] || [ "$skipped" -eq 0 ] || exit 77
exit "$failed"
