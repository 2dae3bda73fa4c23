#!/usr/bin/env bash
# The wine of scripts/lib/wine-env.sh (scripts/lib/wine-run.sh) against a
# stand-in wine that plays a case's runs one after another: which runs it
# runs once more and which count, what it notes, and that a run that CTest
# kills at its timeout keeps what the program said. No Wine is needed.
# Usage: wine_wrapper_check.sh SOURCE_DIR retries|killed
set -euo pipefail
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/stand-in"
# The stand-in runs $STAND_IN/run1, run2, ... in turn, one a call.
cat >"$tmp/stand-in/wine" <<'EOF'
#!/bin/sh
n=$(($(cat "$STAND_IN/count" 2>/dev/null || echo 0) + 1))
echo "$n" >"$STAND_IN/count"
exec sh "$STAND_IN/run$n"
EOF
printf '#!/bin/sh\n' >"$tmp/stand-in/wineserver"
chmod +x "$tmp/stand-in/wine" "$tmp/stand-in/wineserver"
build=$tmp/build
PATH=$tmp/stand-in:$PATH
. "$source/scripts/lib/wine-env.sh" "$build"
log=$build/wine-retries.log

# What a case's runs do.
pass='echo "[==========] 2 tests from 1 test suite ran."; echo "[  PASSED  ] 2 tests."'
failure='echo "[  PASSED  ] 1 test."; echo "[  FAILED  ] 1 test, listed below:"; echo "[  FAILED  ] cache.SomeRealFailure"'
echo "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion \`ns != LM_ID_BASE || i == nloaded' failed!" \
  >"$tmp/assertion"
assertion="cat '$tmp/assertion' >&2; exit 127"
missing='echo "missing.bin: No such file or directory" >&2'

case $2 in
retries)
  printf 'missing.bin: No such file or directory\n' >"$tmp/missing.stderr"
  touch "$tmp/acted-on"
  # Each case: a label, settings for the wrapper, its runs (each run's shell
  # commands) separated by |, then the runs it must make, whether a retry is
  # noted, and its status, which is that of the last run made.
  cases=(
    "failure_then_pass||$failure; $assertion|$pass|1|0|127"
    "pass_then_the_assertion||$pass; $assertion|$pass|2|1|0"
    "pass_then_the_assertion_twice||$pass; $assertion|$pass; $assertion|2|1|127"
    "silent_failure_to_start||kill -KILL \$\$|$pass|2|1|0"
    "failure_to_start_in_wine_s_words||echo 'wine: could not load ntdll.so: libc.so.6' >&2; exit 1|$pass|2|1|0"
    "silent_failure_to_start_twice||kill -KILL \$\$|kill -KILL \$\$|2|1|137"
    "silent_failure_after_keys|PELK_WINE_ACTED_ON=$tmp/acted-on|kill -KILL \$\$|$pass|1|0|137"
    "pass_then_the_assertion_after_keys|PELK_WINE_ACTED_ON=$tmp/acted-on|$pass; $assertion|$pass|1|0|127"
    "program_says_why_it_fails||$missing; exit 1|$pass|1|0|1"
    "program_crashes_in_wine_s_words||echo 'wine: Unhandled page fault on read access to 0000000000000000' >&2; exit 5|$pass|1|0|5"
    "assertion_after_a_pass_of_its_own|PELK_WINE_PASS_STDERR=$tmp/missing.stderr|$missing; $assertion|$missing; exit 1|2|1|1"
    "assertion_after_a_pass_with_output|PELK_WINE_PASS_STDERR=$tmp/missing.stderr|echo out; $missing; $assertion|$missing; exit 1|1|0|127"
    "assertion_after_another_message|PELK_WINE_PASS_STDERR=$tmp/missing.stderr|echo 'x.bin: Is a directory' >&2; $assertion|$missing; exit 1|1|0|127"
    "assertion_without_a_pass_named||$missing; $assertion|$missing; exit 1|1|0|127"
  )
  failed=0
  for case in "${cases[@]}"; do
    IFS='|' read -r label setting run1 run2 runs noted expected_status <<<"$case"
    export STAND_IN=$tmp/$label
    mkdir "$STAND_IN"
    printf '%s\n' "$run1" >"$STAND_IN/run1"
    printf '%s\n' "$run2" >"$STAND_IN/run2"
    rm -f "$log"
    status=0
    # shellcheck disable=SC2086
    env $setting wine pelk_tests.exe --gtest_brief=1 >"$STAND_IN/stdout" 2>"$STAND_IN/stderr" || status=$?
    # What the run that counts said, played again.
    (sh "$STAND_IN/run$runs" >"$STAND_IN/expected.stdout" 2>"$STAND_IN/expected.stderr" || true) 2>/dev/null
    fault=
    if [ "$(cat "$STAND_IN/count")" != "$runs" ]; then
      fault="$(cat "$STAND_IN/count") runs rather than $runs"
    elif [ "$status" != "$expected_status" ]; then
      fault="status $status rather than $expected_status"
    elif ! cmp -s "$STAND_IN/stdout" "$STAND_IN/expected.stdout" || ! cmp -s "$STAND_IN/stderr" "$STAND_IN/expected.stderr"; then
      fault="the output is not that of run $runs"
    elif [ "$noted" = 0 ] && [ -e "$log" ]; then
      fault="a retry noted"
    elif [ "$noted" = 1 ] && ! tail -n +2 "$log" | cmp -s - <(sh "$STAND_IN/run1" 2>/dev/null | sed 's/^/  stdout: /'
      sh "$STAND_IN/run1" 2>&1 >/dev/null | sed 's/^/  stderr: /'); then
      fault="the note of the retry does not hold the first run's output"
    elif [ -n "$(ls -A "$build/wine-runs")" ]; then
      fault="left in wine-runs: $(ls -A "$build/wine-runs")"
    fi
    if [ -n "$fault" ]; then
      echo "FAIL $label: $fault"
      for file in stdout stderr; do
        echo "$file:"
        cat "$STAND_IN/$file"
      done
      [ ! -e "$log" ] || { echo "wine-retries.log:"; cat "$log"; }
      failed=1
    fi
  done
  exit "$failed"
  ;;
killed)
  # A GoogleTest program that hangs after a word on each output, as a test
  # of CTest's with a timeout of 1 s runs it.
  export STAND_IN=$tmp/hang
  mkdir "$STAND_IN" "$tmp/ctest"
  cat >"$STAND_IN/run1" <<'EOF'
echo "[ RUN      ] cache.Hangs"
echo "a word on stderr" >&2
echo $$ >"$STAND_IN/pid"
exec sleep 60
EOF
  cat >"$tmp/ctest/CTestTestfile.cmake" <<EOF
add_test(hang "$build/bin/wine" pelk_tests.exe)
set_tests_properties(hang PROPERTIES TIMEOUT 1)
EOF
  status=0
  ctest --test-dir "$tmp/ctest" >"$tmp/ctest.log" 2>&1 || status=$?
  # Should CTest have left the stand-in running.
  [ ! -s "$STAND_IN/pid" ] || kill "$(cat "$STAND_IN/pid")" 2>/dev/null || true
  grep -q 'hang .*Timeout' "$tmp/ctest.log" || { echo "CTest did not end the test at its timeout (status $status):"; cat "$tmp/ctest.log"; exit 1; }
  shown=$(pelk_wine_killed_runs "$build" | sed 's/^\(Killed before it ended: \)[0-9:]* /\1TIME /')
  expected="Killed before it ended: TIME wine pelk_tests.exe; what it said:
  1.out: [ RUN      ] cache.Hangs
  1.err: a word on stderr"
  [ "$shown" = "$expected" ] || { printf 'what the killed run had said:\n%s\nrather than:\n%s\n' "$shown" "$expected"; exit 1; }
  [ -z "$(ls -A "$build/wine-runs")" ] || { echo "left in wine-runs: $(ls -A "$build/wine-runs")"; exit 1; }
  ;;
esac
