#!/usr/bin/env bash
# The window opens at 640x400 captioned with the file name as given, and Pelk
# ends normally on Escape or on a window manager's close request.
# Usage: quit.sh PELK WM_DELETE escape|close
set -euo pipefail
PELK=$1 WM_DELETE=$2 how=$3
. "$(dirname "$0")/lib.sh"

start_xvfb
cd "$tmp"
mkdir "data dir"
head -c 5000 /dev/zero >"data dir/x.bin"
start_pelk "data dir/x.bin"

geometry=$(xwininfo -id "$window")
if ! grep -q "^  Width: 640\$" <<<"$geometry" || ! grep -q "^  Height: 400\$" <<<"$geometry"; then
  echo "window is not 640x400:"
  echo "$geometry"
  exit 1
fi
name=$(xprop -id "$window" WM_NAME)
[[ $name == 'WM_NAME('*') = "data dir/x.bin - Pelk"' ]] || { echo "caption: $name"; exit 1; }

case $how in
  escape) xdotool key Escape ;;
  close) "$WM_DELETE" "$window" ;;
esac
expect_normal_quit
