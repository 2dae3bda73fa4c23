#!/usr/bin/env bash
# pelk.exe carries Pelk's icon, its one icon group, which Explorer shows:
# images of 16 to 256 px, each as the icon tool draws it at its size; and its
# version, the project's, in numbers and in words. Read as Windows would,
# without running it; skipped (status 77) where icoutils or ImageMagick is
# missing.
# Usage: resources.sh PELK.EXE ICON_TOOL
set -euo pipefail
exe=$1 icon_tool=$2
. "$(dirname "$0")/../../scripts/lib/pack.sh"
for tool in wrestool icotool identify compare strings od; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

groups=$(wrestool -l --type=group_icon "$exe" | wc -l)
[ "$groups" -eq 1 ] || { echo "$groups icon groups, not one:"; wrestool -l "$exe"; exit 1; }
wrestool -x --type=group_icon "$exe" >"$tmp/pelk.ico"
mkdir "$tmp/images"
icotool -x -o "$tmp/images" "$tmp/pelk.ico"
sizes=()
for image in "$tmp"/images/*.png; do
  size=$(identify -format '%w' "$image")
  [ "$(identify -format '%h' "$image")" = "$size" ] || { echo "not square: $(identify "$image")"; exit 1; }
  "$icon_tool" "$tmp/icon.svg" "$tmp/drawn.png" "$size"
  differ=$(compare -metric AE "$tmp/drawn.png" "$image" null: 2>&1) ||
    { echo "the icon's $size px image differs from the icon tool's in $differ pixels"; exit 1; }
  sizes+=("$size")
done
sorted=$(printf '%s\n' "${sizes[@]}" | sort -n)
[ "$(head -n 1 <<<"$sorted")" = 16 ] && [ "$(tail -n 1 <<<"$sorted")" = 256 ] ||
  { echo "the icon's sizes: ${sizes[*]}, not 16 to 256"; exit 1; }

# The version: VS_FIXEDFILEINFO's numbers, after its signature 0xFEEF04BD, the
# file's and the product's (each a pair of 32-bit words of two 16-bit
# numbers, the higher first), then the strings, a UTF-16 string each.
wrestool -x --raw --type=version "$exe" >"$tmp/version"
bytes=$(od -An -v -tx1 "$tmp/version" | tr -d ' \n')
at=$(awk -v bytes="$bytes" 'BEGIN { for (i = 1; i < length(bytes); i += 2) if (substr(bytes, i, 8) == "bd04effe") { print (i - 1) / 2; exit } }')
[ -n "$at" ] || { echo "no VS_FIXEDFILEINFO in the version resource"; exit 1; }
word() { local hex=${bytes:$((2 * $1)):4}; echo $((16#${hex:2:2}${hex:0:2})); }
IFS=. read -r -a parts <<<"$PELK_VERSION.0.0.0"
want="${parts[0]}.${parts[1]}.${parts[2]}.${parts[3]}"
for what in file:8 product:16; do
  base=$((at + ${what#*:}))
  got="$(word $((base + 2))).$(word "$base").$(word $((base + 6))).$(word $((base + 4)))"
  [ "$got" = "$want" ] || { echo "the ${what%:*} version's numbers: $got, not $want"; exit 1; }
done
strings -el -n 1 "$tmp/version" >"$tmp/strings"
for pair in "FileVersion=$PELK_VERSION" "ProductVersion=$PELK_VERSION" ProductName=Pelk FileDescription=Pelk \
  OriginalFilename=pelk.exe; do
  got=$(awk -v key="${pair%%=*}" 'found { print; exit } $0 == key { found = 1 }' "$tmp/strings")
  [ "$got" = "${pair#*=}" ] || { echo "the version's ${pair%%=*}: '$got', not '${pair#*=}'"; cat "$tmp/strings"; exit 1; }
done
