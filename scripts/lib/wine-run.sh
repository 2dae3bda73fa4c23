# shellcheck shell=bash
# The wine of scripts/lib/wine-env.sh, which runs it with bash:
#   wine-run.sh WINE DIR ARGUMENT...
# runs WINE ARGUMENT... with DIR/wine-runs/run.XXXXXX/ for the output of each
# run, written there as it comes, so that a test that CTest ends at its
# timeout (SIGKILL, which leaves no trap to run) still has it:
# scripts/test-windows shows and removes what such runs left. Otherwise the
# caller gets the output and status of the run that counts, and the folder
# goes.
#
# On a loaded machine Wine now and then fails a right program, and the
# program is run once more where, and only where:
# - it never started: Wine ended with a status and said nothing but its own
#   messages of a failed start, the program nothing at all;
# - or its only fault is the assertion of Wine's loader on the way out
#   ("Inconsistency detected by ld.so: dl-fini.c: ... _dl_fini"), which takes
#   the program's status with it, after the output of a pass: for a
#   GoogleTest program, its "[  PASSED  ]" line and no "[  FAILED  ]"; for
#   another, the caller names in PELK_WINE_PASS_STDERR a file that holds the
#   whole standard error of a pass (with nothing on standard output), or the
#   run is not retried.
# A run that printed a failure counts, whatever a second run would do. So
# does one that the caller stopped (TERM, INT, HUP), and one that a test has
# acted on: where PELK_WINE_ACTED_ON names a file that exists when the run
# ends (the window tests make it before their first key). Each retry is
# noted in DIR/wine-retries.log with what the first run said.
set -u
wine=$1 dir=$2
shift 2
run=$(mktemp -d "$dir/wine-runs/run.XXXXXX") || exit 1
trap 'rm -rf "$run"' EXIT
echo "$(date -u +%T) wine $*" >"$run/command"
# Its own standard input, which a program run in the background would not get.
exec 3<&0
child='' stopped=''
trap 'stopped=1; [ -z "$child" ] || kill -TERM "$child" 2>/dev/null' TERM INT HUP

assertion='^Inconsistency detected by ld\.so: .*_dl_fini'
# What Wine itself says when it cannot start a program.
wine_start_failure='^(wine: (could not load|failed to|__wine_main)|wine client error:)'

# never_started OUT ERR STATUS
never_started() {
  [ "$3" -ne 0 ] && [ ! -s "$1" ] && ! grep -qvE "$wine_start_failure" "$2"
}

acted_on() {
  [ -n "${PELK_WINE_ACTED_ON:-}" ] && [ -e "$PELK_WINE_ACTED_ON" ]
}

# passed_but_for_the_assertion OUT ERR
passed_but_for_the_assertion() {
  tail -n 1 "$2" | grep -qE "$assertion" || return 1
  if [ -n "${PELK_WINE_PASS_STDERR:-}" ]; then
    [ ! -s "$1" ] && head -n -1 "$2" | cmp -s "$PELK_WINE_PASS_STDERR" -
  else
    grep -q '^\[  PASSED  \] ' "$1" && ! grep -q '^\[  FAILED  \] ' "$1"
  fi
}

for attempt in 1 2; do
  out=$run/$attempt.out err=$run/$attempt.err
  "$wine" "$@" <&3 >"$out" 2>"$err" &
  child=$!
  # A trapped signal ends the wait before the program does.
  while wait "$child" 2>/dev/null; status=$?; kill -0 "$child" 2>/dev/null; do :; done
  child='' why=''
  if [ "$attempt" = 2 ] || [ -n "$stopped" ] || acted_on; then
    break
  elif never_started "$out" "$err" "$status"; then
    why="Wine ended before the program started"
  elif passed_but_for_the_assertion "$out" "$err"; then
    why="Wine's loader failed its assertion after the program passed"
  else
    break
  fi
  {
    echo "$(date -u +%T) wine $*: $why (status $status); run once more. The first run's output:"
    sed 's/^/  stdout: /' "$out"
    sed 's/^/  stderr: /' "$err"
  } >"$run/note"
  # In one write, beside other tests' notes.
  cat "$run/note" >>"$dir/wine-retries.log"
done
cat "$out"
cat "$err" >&2
exit "$status"
