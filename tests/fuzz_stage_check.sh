#!/usr/bin/env bash
# scripts/fuzz's rules for an input past the timeout (scripts/lib/fuzz.sh),
# against a toy target (support/fuzz_toy.cpp) with a timeout of 1 s: a stall
# passes and fuzzing goes on; a target that slows as it runs, one that hangs
# after some thousands of calls, an endless loop and an input that is slow
# alone too fail, each with its input saved. Skipped where clang++ cannot build a libFuzzer target.
# Usage: fuzz_stage_check.sh SOURCE_DIR
set -euo pipefail
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$source/scripts/lib/fuzz.sh"
toy=$tmp/fuzz_toy
if ! clang++ -std=c++20 -O1 -fsanitize=fuzzer "$source/tests/support/fuzz_toy.cpp" -o "$toy" >"$tmp/build.log" 2>&1; then
  echo "skipped: clang++ cannot build a libFuzzer target here:"
  cat "$tmp/build.log"
  exit 77
fi

# Each case: the toy's behaviour, the target's seconds, whether it fails, and
# what its line of summary says (the hanging toy's two processes make 3000
# calls each).
cases=(
  "stall|5|0|no findings; it fuzzed on after a stall of the machine: an input ran past 1 s and alone runs in"
  "slow|10|1|FAILED after .*: a second input ran past 1 s"
  "hang|10|1|FAILED after 6000 executions in .*: a second input ran past 1 s"
  "loop|5|1|FAILED after .*: an input ran past 1 s (.*), and alone it does too"
  "heavy|5|1|FAILED after .*: an input ran past 1 s (.*), and alone it takes [0-9]* ms, a tenth of that or more"
)
for case in "${cases[@]}"; do
  IFS='|' read -r toy_behaviour seconds _ _ <<<"$case"
  mkdir -p "$tmp/$toy_behaviour/state" "$tmp/$toy_behaviour/seeds"
  printf 'L' >"$tmp/$toy_behaviour/seeds/loop"
  printf 'H' >"$tmp/$toy_behaviour/seeds/heavy"
  PELK_TOY=$toy_behaviour PELK_TOY_STATE=$tmp/$toy_behaviour/state \
    pelk_fuzz_target "$tmp/$toy_behaviour" toy "$toy" "$seconds" 1 "$tmp/$toy_behaviour/corpus" \
    "$tmp/$toy_behaviour/seeds" &
done
wait

failed=0
for case in "${cases[@]}"; do
  IFS='|' read -r toy_behaviour seconds fails said <<<"$case"
  dir=$tmp/$toy_behaviour
  line=$(tail -n 1 "$dir/logs/toy.result")
  fault=
  if [ "$(head -n 1 "$dir/logs/toy.result")" != "$fails" ]; then
    fault="it $([ "$fails" = 1 ] && echo passed || echo failed)"
  elif ! grep -q "^toy: \([0-9]* executions in [0-9.]* s\|FAILED after [0-9]* executions in [0-9.]* s\)" <<<"$line"; then
    fault="the summary does not say how long the target fuzzed and how many executions it made"
  elif ! grep -q -- "$said" <<<"$line"; then
    fault="the summary does not say \"$said\""
  elif [ "$fails" = 1 ] && ! compgen -G "$dir/artifacts/toy-timeout-*" >/dev/null; then
    fault="no input saved"
  elif [ "$toy_behaviour" = stall ] && [ ! -e "$dir/state/went-on" ]; then
    fault="fuzzing did not go on after the stall"
  fi
  if [ -n "$fault" ]; then
    echo "FAIL $toy_behaviour: $fault"
    echo "$line"
    tail -n 40 "$dir/logs/toy.log"
    failed=1
  fi
done
exit "$failed"
