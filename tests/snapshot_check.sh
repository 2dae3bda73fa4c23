#!/usr/bin/env bash
# pelk_snapshot with 65536 keys writes its picture (taken); with 65537 it
# writes none and says why (refused), instead of leaving the last keys out.
# Usage: snapshot_check.sh PELK_SNAPSHOT CASE...   (taken, refused)
set -euo pipefail
snapshot=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'bytes' >"$dir/file.bin"
mapfile -t keys < <(yes + | head -n 65536)
for case in "$@"; do
  case $case in
  taken)
    "$snapshot" "$dir/file.bin" "$dir/all.png" "${keys[@]}"
    [ -s "$dir/all.png" ] || { echo "FAIL 65536 keys wrote no picture"; exit 1; }
    echo "ok: 65536 keys taken" ;;
  refused)
    status=0
    "$snapshot" "$dir/file.bin" "$dir/more.png" "${keys[@]}" + 2>"$dir/err" || status=$?
    [ $status = 1 ] || { echo "FAIL 65537 keys: status $status, not 1"; exit 1; }
    grep -q "more than 65536 keys" "$dir/err" || { echo "FAIL 65537 keys say: $(cat "$dir/err")"; exit 1; }
    [ ! -e "$dir/more.png" ] || { echo "FAIL 65537 keys wrote a picture"; exit 1; }
    echo "ok: 65537 keys refused" ;;
  *) echo "snapshot_check.sh: no case $case" >&2; exit 2 ;;
  esac
done
