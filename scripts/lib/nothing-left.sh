# shellcheck shell=bash
# Sourced by the test scripts. Usage: nothing_left DIRECTORY...
# What the tests left in their temporary directories, reported as the result
# of one test in CTest's words ("N tests failed out of 1"); status 1 if
# anything is there.
nothing_left() {
  local left
  left=$(find "$@" -mindepth 1 -maxdepth 1)
  if [ -n "$left" ]; then
    echo "left in the temporary directory:"
    echo "$left"
    echo "1 tests failed out of 1"
    return 1
  fi
  echo "0 tests failed out of 1"
}
