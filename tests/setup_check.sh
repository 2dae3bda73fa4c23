#!/usr/bin/env bash
# Checks of the set-up around the viewer: setup_check.sh SOURCE_DIR BUILD_DIR CHECK
set -euo pipefail
source=$1 build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

case $3 in
run_names_files_from_where_it_is_run)
  # Names that exist only here, not in the checkout, each with what Pelk must say.
  cd "$tmp"
  mkdir pictures
  cases=("missing.bin|missing.bin: No such file or directory" "pictures|pictures: Is a directory")
  for case in "${cases[@]}"; do
    name=${case%%|*} expected=${case#*|}
    status=0
    PELK_BUILD_DIR=$build "$source/scripts/run" "$name" >"$tmp/out" 2>"$tmp/err" || status=$?
    last=$(tail -n 1 "$tmp/err")
    if [ "$status" -ne 1 ] || [ "$last" != "$expected" ]; then
      echo "scripts/run $name: status $status, last line: $last"
      cat "$tmp/out" "$tmp/err"
      exit 1
    fi
  done
  ;;
viewer_needs_only_sdl)
  # Configured as the README's install commands do, with libpng, libX11 and
  # GoogleTest out of sight: the viewer and the demo file are there to build.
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
