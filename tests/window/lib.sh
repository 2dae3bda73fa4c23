# shellcheck shell=bash
# Sourced by the window tests: a private Xvfb, Pelk in it, its window against
# a picture, and its normal end.
# Expects PELK (but for a script that runs a program of its own), and how
# where the script has cases. When the test fails, its work directory $tmp
# moves to NAME_HOW.failed in the directory the test started in (the build
# tree), so that nothing stays behind in the temporary directory; a skipped
# test (status 77) keeps nothing. Where PELK cannot start here, the test is
# skipped.

tmp=$(mktemp -d)
kept=$PWD/$(basename "$0" .sh)${how:+_$how}.failed
xvfb_pid=
wm_state_pid=
pelk_pid=
window=
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/pack.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../support/program_start.sh"
# A file that exists while the test acts on the window of the program it
# started, from the window's coming up (acting_on_window) until the test has
# waited for its end: under Wine, scripts/lib/wine-run.sh then runs that
# program no more.
export PELK_WINE_ACTED_ON=$tmp/acted-on
banner=$'\nPelk v'"$PELK_VERSION"$' by the Pelk developers (Win32/SDL build)\nhttps://pelk.example.org/\n'

finish() {
  local status=$?
  [ -z "$pelk_pid" ] || kill "$pelk_pid" 2>/dev/null || true
  [ -z "$wm_state_pid" ] || kill "$wm_state_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$kept"
  if [ "$status" -eq 0 ] || [ "$status" -eq 77 ]; then
    rm -rf "$tmp"
  else
    mv "$tmp" "$kept" && echo "kept $kept"
  fi
}
trap finish EXIT
[ -z "${PELK:-}" ] || skip_unless_starts "$PELK"

# Starts Xvfb on a free display and points DISPLAY and SDL at it. An X server
# resets when its last client leaves and refuses connections meanwhile; classic
# SDL connects, leaves and connects again at start-up, so without -noreset its
# second connection fails now and then ("Couldn't open X11 display").
# PELK_XVFB_OPTIONS: more options for Xvfb, split at spaces (scripts/test-arch
# turns MIT-SHM off). PELK_WM_STATE: the program of wm_state.cpp, started on
# the display and ready before the test goes on (the tests under Wine).
start_xvfb() {
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp ${PELK_XVFB_OPTIONS:-} 3>"$tmp/display" 2>"$tmp/xvfb.log" &
  xvfb_pid=$!
  local display
  for _ in $(seq 200); do
    [ -s "$tmp/display" ] && break
    sleep 0.05
  done
  [ -s "$tmp/display" ] || { echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; return 1; }
  display=$(cat "$tmp/display")
  export DISPLAY=":$display" SDL_VIDEODRIVER=x11
  [ -n "${PELK_WM_STATE:-}" ] || return 0
  "$PELK_WM_STATE" >"$tmp/wm_state.log" 2>&1 &
  wm_state_pid=$!
  while ! grep -q '^ready$' "$tmp/wm_state.log" 2>/dev/null; do
    kill -0 "$wm_state_pid" 2>/dev/null || { echo "wm_state did not start:"; cat "$tmp/wm_state.log"; return 1; }
    sleep 0.05
  done
}

# Starts Pelk on FILE, waits for its window "FILE - Pelk" to be mapped, as
# long as Pelk runs, and gives it the keyboard. Sets pelk_pid and window. Pelk
# is ended after PELK_TIMEOUT seconds (120), as hung: under qemu on a loaded
# machine its start alone (OpenGL's, say) takes over 20 s. The caption is
# compared in its UTF-8 form: SDL may leave out of WM_NAME what Latin-1
# cannot hold.
# Under Wine, scripts/lib/wine-run.sh starts Pelk once more where Wine itself
# failed before it, and not once its window is up.
start_pelk() {
  local found caption
  rm -f "$PELK_WINE_ACTED_ON"
  timeout "${PELK_TIMEOUT:-120}" "$PELK" "$1" >"$tmp/stdout" 2>"$tmp/stderr" &
  pelk_pid=$!
  found=
  while [ -z "$found" ] && kill -0 "$pelk_pid" 2>/dev/null; do
    found=$(xdotool search --onlyvisible --name ' - Pelk$') || sleep 0.1
  done
  if [ -z "$found" ]; then
    wait "$pelk_pid" || true
    echo "no window for $1; stderr:"
    cat "$tmp/stderr"
    return 1
  fi
  window=${found%%$'\n'*}
  acting_on_window
  # The search may find the window by WM_NAME, which classic SDL sets a
  # request before _NET_WM_NAME.
  caption=$(xprop -id "$window" _NET_WM_NAME)
  while [[ $caption == *'not found.' ]] && kill -0 "$pelk_pid" 2>/dev/null; do
    sleep 0.1
    caption=$(xprop -id "$window" _NET_WM_NAME)
  done
  [ "$caption" = "_NET_WM_NAME(UTF8_STRING) = \"$1 - Pelk\"" ] || { echo "caption for $1: $caption"; return 1; }
  xdotool windowfocus --sync "$window"
}

# The window of the program started is up, and the test acts on it from here.
acting_on_window() {
  : >"$PELK_WINE_ACTED_ON"
}

# Waits for Pelk to end and checks a normal quit: status 0, nothing on
# standard output, an empty line and the banner on standard error.
expect_normal_quit() {
  local status=0
  wait "$pelk_pid" || status=$?
  pelk_pid=
  rm -f "$PELK_WINE_ACTED_ON"
  [ "$status" -eq 0 ] || { echo "exit status $status; stderr:"; cat "$tmp/stderr"; return 1; }
  [ ! -s "$tmp/stdout" ] || { echo "standard output:"; cat "$tmp/stdout"; return 1; }
  printf '%s' "$banner" | cmp -s - "$tmp/stderr" || { echo "standard error:"; cat -A "$tmp/stderr"; return 1; }
}

# Polls the window until two screenshots running show the expected picture.
# A picture that changes shows Pelk still taking keys, which may be slow
# under qemu on a loaded machine: it fails once the window has shown the same
# other picture for 6 s, or Pelk has ended. On a mismatch keeps both pictures
# and their diff.
expect_frame() {
  local expected=$1 label=$2 shot=${1%.expected.png}.window.png diff='' seen='' matches=0
  local deadline=$((SECONDS + 6))
  while [ "$matches" -lt 2 ]; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pelk_pid" 2>/dev/null; then
      compare "$shot" "$expected" "${shot%.window.png}.diff.png" 2>/dev/null || true
      echo "FAIL $label: $diff pixels differ: $tmp/$shot $tmp/$expected"
      return 1
    fi
    import -window "$window" "png:$shot"
    diff=$(compare -metric AE "$shot" "$expected" null: 2>&1) || true
    if [ "$diff" = 0 ]; then
      matches=$((matches + 1))
    else
      matches=0
      # The count of pixels that differ tells one picture from the next.
      [ "$diff" = "$seen" ] || deadline=$((SECONDS + 6))
      seen=$diff
      sleep 0.1
    fi
  done
}
