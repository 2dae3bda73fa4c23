#!/usr/bin/env bash
# Checks of the set-up around the viewer: setup_check.sh SOURCE_DIR BUILD_DIR CHECK
set -euo pipefail
source=$1 build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A PATH of everything on PATH but the package managers and the commands
# named, as on a system without apt: without_tools DIR COMMAND...
without_tools() {
  local entry tool
  if [ ! -d "$tmp/all" ]; then
    mkdir "$tmp/all"
    IFS=: read -ra entries <<<"$PATH"
    for entry in "${entries[@]}"; do
      for tool in "$entry"/*; do
        [ -x "$tool" ] && [ ! -e "$tmp/all/${tool##*/}" ] && ln -s "$tool" "$tmp/all/${tool##*/}"
      done
    done
  fi
  rm -rf "$1"
  cp -a "$tmp/all" "$1"
  for tool in apt apt-get apt-cache dpkg dpkg-query sudo "${@:2}"; do rm -f "$1/$tool"; done
}

case $3 in
run_names_files_from_where_it_is_run)
  # Names that exist only here, not in the checkout, each with what Pelk must
  # say; with the package managers out of reach, for where the tools find
  # what the build needs none is asked.
  . "$source/tests/support/program_start.sh"
  skip_unless_starts "$build/pelk"
  without_tools "$tmp/bin"
  cd "$tmp"
  mkdir pictures
  cases=("missing.bin|missing.bin: No such file or directory" "pictures|pictures: Is a directory")
  for case in "${cases[@]}"; do
    name=${case%%|*} expected=${case#*|}
    status=0
    PATH=$tmp/bin PELK_BUILD_DIR=$build "$source/scripts/run" "$name" >"$tmp/out" 2>"$tmp/err" || status=$?
    last=$(tail -n 1 "$tmp/err")
    if [ "$status" -ne 1 ] || [ "$last" != "$expected" ]; then
      echo "scripts/run $name: status $status, last line: $last"
      cat "$tmp/out" "$tmp/err"
      exit 1
    fi
  done
  ;;
run_without_apt_names_what_is_missing)
  # What is hidden, what else must be set, the script, and what its one line of
  # standard error must hold. Each ends with status 1 before any build.
  cases=(
    "cmake||run|missing: CMake. There is no apt-get here"
    "|PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR=$tmp|run|missing: SDL 1.2's development files. There is no apt-get here"
    "c++ g++ cmake make||run|missing: a C++20 compiler (g++ or clang++), CMake, make. "
    "||test|scripts/test installs what it needs with apt-get, as on Debian, and there is no apt-get here."
  )
  for case in "${cases[@]}"; do
    IFS='|' read -r hidden setting script expected <<<"$case"
    # Both split at spaces into their words.
    # shellcheck disable=SC2086
    without_tools "$tmp/bin" $hidden
    status=0
    # shellcheck disable=SC2086
    env PATH="$tmp/bin" PELK_BUILD_DIR="$tmp/never" $setting timeout 20 "$source/scripts/$script" >"$tmp/out" 2>"$tmp/err" ||
      status=$?
    if [ "$status" -ne 1 ] || [ "$(wc -l <"$tmp/err")" -ne 1 ] || ! grep -qF "$expected" "$tmp/err" ||
      [ -e "$tmp/never" ] || [ -s "$tmp/out" ]; then
      echo "scripts/$script without apt and without [$hidden] $setting: status $status, expected: $expected"
      cat "$tmp/out" "$tmp/err"
      exit 1
    fi
  done
  ;;
viewer_needs_only_sdl)
  # Configured as the install commands of docs/building.md do, with libpng,
  # libX11 and GoogleTest out of sight: the viewer and the demo file are there
  # to build.
  cmake -S "$source" -B "$tmp/build" -DPELK_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$tmp/cmake.log" 2>&1 ||
    { cat "$tmp/cmake.log"; exit 1; }
  targets=$(cmake --build "$tmp/build" --target help)
  for target in pelk demo_file; do
    grep -q "\.\.\. $target\$" <<<"$targets" || { echo "no target $target:"; echo "$targets"; exit 1; }
  done
  ;;
*)
  echo "unknown check: $3"
  exit 2
  ;;
esac
