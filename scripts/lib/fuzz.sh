# shellcheck shell=bash
# Sourced by scripts/fuzz: runs a libFuzzer target for a while and says how
# it went.
#
# pelk_fuzz_target DIR NAME PROGRAM SECONDS TIMEOUT CORPUS...
#   runs PROGRAM on CORPUS... (new finds go to the first) for SECONDS, an
#   input failing past TIMEOUT seconds, with DIR/artifacts/NAME-* for the
#   inputs that fail and DIR/logs/NAME.log for its output; writes its status
#   (0 or 1) and a line of summary to DIR/logs/NAME.result.
# pelk_fuzz_summary DIR NAME...
#   prints each target's line, and the end of the log of each that failed;
#   status 1 if any did.
#
# An input that runs past the timeout is run again alone. Where it then runs
# in a tenth of the timeout, the machine stalled (other work, memory short)
# rather than the target hung: the target goes on fuzzing for the rest of its
# time, libFuzzer having stopped at the timeout, and a second input past the
# timeout fails it, for a target that slows as it runs, or hangs once its
# process has built up some state, stalls each time. An input that is slow
# alone too, or hangs or fails there, fails the target at once.

# libFuzzer's status for an input that ran past the timeout.
pelk_fuzz_timed_out=70

pelk_fuzz_ms() {
  echo $(($(date +%s%N) / 1000000))
}

pelk_fuzz_target() {
  local dir=$1 name=$2 program=$3 seconds=$4 timeout=$5
  shift 5
  local log=$dir/logs/$name.log run=$dir/logs/$name.run
  local deadline=$(($(pelk_fuzz_ms) + seconds * 1000)) executions=0 fuzzed=0
  local status=0 left start input ms stall='' verdict=''
  mkdir -p "$dir/artifacts" "$dir/logs" "$1"
  : >"$log"
  while left=$(((deadline - $(pelk_fuzz_ms)) / 1000)); [ "$left" -gt 0 ]; do
    start=$(pelk_fuzz_ms) status=0
    "$program" -max_total_time="$left" -timeout="$timeout" -timeout_exitcode="$pelk_fuzz_timed_out" \
      -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name-" "$@" >"$run" 2>&1 || status=$?
    fuzzed=$((fuzzed + $(pelk_fuzz_ms) - start))
    executions=$((executions + $(awk '/^stat::number_of_executed_units:/ {n = $2} END {print n + 0}' "$run")))
    cat "$run" >>"$log"
    input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$run" | tail -n 1)
    [ "$status" -ne 0 ] || break
    if [ "$status" -ne "$pelk_fuzz_timed_out" ]; then
      verdict="a finding (libFuzzer's status $status)${input:+, the input in $input}"
      break
    elif [ -n "$stall" ]; then
      verdict="a second input ran past $timeout s ($input) after $stall: the target slows or hangs as it runs"
      break
    elif [ ! -f "$input" ]; then
      verdict="an input ran past $timeout s, and libFuzzer saved none"
      break
    fi
    echo "== $input alone, after the timeout" >>"$log"
    status=0
    "$program" -timeout="$timeout" -timeout_exitcode="$pelk_fuzz_timed_out" "$input" >"$run" 2>&1 || status=$?
    cat "$run" >>"$log"
    ms=$(sed -n 's/^Executed .* in \([0-9]*\) ms$/\1/p' "$run")
    if [ "$status" -eq "$pelk_fuzz_timed_out" ]; then
      verdict="an input ran past $timeout s ($input), and alone it does too"
      break
    elif [ "$status" -ne 0 ] || [ -z "$ms" ]; then
      verdict="an input ran past $timeout s ($input), and alone it fails (status $status)"
      break
    elif [ $((ms * 10)) -ge $((timeout * 1000)) ]; then
      verdict="an input ran past $timeout s ($input), and alone it takes $ms ms, a tenth of that or more"
      break
    fi
    stall="a stall of the machine: an input ran past $timeout s and alone runs in $ms ms ($input)"
  done
  rm -f "$run"
  local took="$executions executions in $((fuzzed / 1000)).$((fuzzed % 1000 / 100)) s"
  if [ -n "$verdict" ]; then
    printf '1\n%s: FAILED after %s: %s\n' "$name" "$took" "$verdict"
  else
    printf '0\n%s: %s, no findings%s\n' "$name" "$took" "${stall:+; it fuzzed on after $stall}"
  fi >"$dir/logs/$name.result"
}

pelk_fuzz_summary() {
  local dir=$1 name failures=0
  shift
  for name in "$@"; do
    tail -n +2 "$dir/logs/$name.result"
    if [ "$(head -n 1 "$dir/logs/$name.result")" != 0 ]; then
      echo "the end of $dir/logs/$name.log:"
      tail -n 40 "$dir/logs/$name.log"
      failures=$((failures + 1))
    fi
  done
  echo "fuzz targets: $failures failed out of $#"
  [ "$failures" -eq 0 ]
}
