#!/usr/bin/env bash
# The window as a desktop sees it: Pelk's icon, as the icon tool draws it at
# the icon's size, and the class (WM_CLASS) that the desktop entry names as
# its StartupWMClass, so that the dock and the window switcher tie the window
# to the entry; a class that the user sets stands.
# Usage: desktop.sh PELK WINDOW_ICON ICON_TOOL DESKTOP_ENTRY icon|class|user_class
# (WINDOW_ICON: window_icon.cpp; ICON_TOOL: pelk_icon.) Under Wine, whose
# class is its own, only icon.
set -euo pipefail
PELK=$1 WINDOW_ICON=$2 ICON_TOOL=$3 ENTRY=$4 how=$5
. "$(dirname "$0")/lib.sh"

start_xvfb
case $how in
  icon) command -v compare >/dev/null || { echo "skipped: ImageMagick's compare is not installed"; exit 77; } ;;
  class)
    class=$(sed -n 's/^StartupWMClass=//p' "$ENTRY")
    [ -n "$class" ] || { echo "$ENTRY names no StartupWMClass"; exit 1; }
    unset SDL_VIDEO_X11_WMCLASS
    ;;
  user_class) export SDL_VIDEO_X11_WMCLASS=pelk-of-the-user class=pelk-of-the-user ;;
esac
cd "$tmp"
head -c 5000 /dev/zero >x.bin
start_pelk x.bin

case $how in
  icon)
    # Wine may set the icon a moment after it maps the window.
    for _ in $(seq 50); do
      "$WINDOW_ICON" "$window" shown.png >window_icon.log && break
      sleep 0.1
    done
    [ -f shown.png ] || { cat window_icon.log; exit 1; }
    size=$(identify -format '%w' shown.png)
    [ "$(identify -format '%h' shown.png)" = "$size" ] || { echo "the icon is not square: $(identify shown.png)"; exit 1; }
    "$ICON_TOOL" icon.svg drawn.png "$size"
    # The pictures stay with the test's folder where it fails.
    differ=$(compare -metric AE drawn.png shown.png null: 2>&1) ||
      { echo "the window's icon ($size x $size) differs from the icon tool's in $differ pixels"; exit 1; }
    ;;
  *)
    got=$(xprop -id "$window" WM_CLASS)
    [ "$got" = "WM_CLASS(STRING) = \"$class\", \"$class\"" ] || { echo "$got, not $class"; exit 1; }
    ;;
esac
xdotool key Escape
expect_normal_quit
