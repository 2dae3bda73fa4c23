# shellcheck shell=bash
# Sourced by the test scripts that start the programs built.
# skip_unless_starts PROGRAM ends the test as skipped (status 77), saying why,
# where this machine cannot start PROGRAM: one of another architecture, with
# no binfmt_misc to hand it to an emulator (see program_start.h). Only
# programs of this system's format are tried: a script starts anywhere.
skip_unless_starts() {
  local status=0
  [ "$(head -c 4 "$1")" = $'\x7fELF' ] || return 0
  "$1" </dev/null >/dev/null 2>&1 || status=$?
  [ "$status" -ne 126 ] || {
    echo "skipped: $1 cannot start here (a program of another architecture, and no binfmt_misc to run it under an emulator)"
    exit 77
  }
}
