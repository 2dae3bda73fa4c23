#!/usr/bin/env bash
# Under sdl12-compat, SDL 2 presents Pelk's software surface in software: no
# OpenGL library is loaded, unless the user's own SDL_RENDER_DRIVER asks for
# OpenGL, which then stands. Classic SDL loads no OpenGL either way, so there
# the second case has nothing to show and is skipped (status 77).
# Usage: renderer.sh PELK default|user_opengl
set -euo pipefail
PELK=$1 how=$2
. "$(dirname "$0")/lib.sh"

start_xvfb
case $how in
  default) unset SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION ;;
  user_opengl) export SDL_RENDER_DRIVER=opengl ;;
esac
cd "$tmp"
head -c 5000 /dev/zero >x.bin
start_pelk x.bin
# pelk_pid is the timeout that runs Pelk.
pid=$(cat "/proc/$pelk_pid/task/$pelk_pid/children")
maps=$(cat "/proc/${pid// /}/maps")
opengl=$(grep -oE '/lib(GL|EGL|OpenGL)[A-Za-z_]*\.so[.0-9]*$' <<<"$maps" | sort -u) || true
on_sdl2=0
grep -q '/libSDL2-2\.0\.so' <<<"$maps" && on_sdl2=1

case $how in
  default) [ -z "$opengl" ] || { echo "OpenGL libraries mapped:"; echo "$opengl"; exit 1; } ;;
  user_opengl)
    [ "$on_sdl2" -eq 1 ] || { echo "not on SDL 2: no renderer to choose"; xdotool key Escape; expect_normal_quit; exit 77; }
    [ -n "$opengl" ] || { echo "SDL_RENDER_DRIVER=opengl, yet no OpenGL library mapped"; exit 1; }
    ;;
esac
xdotool key Escape
expect_normal_quit
