#!/usr/bin/env bash
# Checks of what users get: package_check.sh BUILD_DIR install|man|desktop|deb
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

formats=('[raw:1bpp hi]' '[raw:2bpp hi]' '[raw:2bpp lo]' '[raw:4bpp hi]' '[raw:4bpp lo]' '[raw:byte]'
  '[8x8:1bpp hi]' '[8x8:2bpp SNES]' '[8x8:2bpp NES]' '[8x8:4bpp SNES]' '[8x8:4bpp Genesis]'
  '[8x8:byte]' '[8x8:8bpp SNES]')
files=(usr/bin/pelk usr/share/man/man1/pelk.1.gz usr/share/applications/pelk.desktop
  usr/share/doc/pelk/copyright usr/share/doc/pelk/changelog.gz)

install_into() {
  DESTDIR=$1 cmake --install "$build" --prefix /usr >/dev/null
}

case $2 in
install)
  install_into "$tmp"
  for f in "${files[@]}"; do
    [ -f "$tmp/$f" ] || { echo "not installed: $f"; exit 1; }
  done
  [ -x "$tmp/usr/bin/pelk" ] || { echo "usr/bin/pelk is not executable"; exit 1; }
  ;;
man)
  install_into "$tmp"
  gzip -dc "$tmp/usr/share/man/man1/pelk.1.gz" >"$tmp/pelk.1"
  page=$tmp/pelk.1
  MANWIDTH=80 man --warnings -l "$page" >/dev/null 2>"$tmp/warnings.txt"
  if [ -s "$tmp/warnings.txt" ]; then cat "$tmp/warnings.txt"; exit 1; fi
  for text in "${formats[@]}" NAME SYNOPSIS DESCRIPTION KEYS FORMATS DIAGNOSTICS 'EXIT STATUS' \
    'SDL_Init failed' 'SDL_SetVideoMode failed' 'Out of memory' 'Is a directory' 'Not a regular file or block device' 'usage: pelk filename'; do
    grep -qF -- "$text" "$page" || { echo "the manual page lacks: $text"; exit 1; }
  done
  ;;
desktop)
  install_into "$tmp"
  entry=$tmp/usr/share/applications/pelk.desktop
  out=$(desktop-file-validate "$entry" 2>&1) || { echo "$out"; exit 1; }
  [ -z "$out" ] || { echo "$out"; exit 1; }
  # Offered by "Open with", which passes the file, but not in the menus: Pelk
  # shows nothing without a file.
  for line in 'Exec=pelk %f' 'Terminal=false' 'NoDisplay=true' 'MimeType=application/octet-stream;'; do
    grep -qxF -- "$line" "$entry" || { echo "pelk.desktop lacks: $line"; exit 1; }
  done
  ;;
deb)
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; exit 1; }
  deb=$tmp/pelk_1.3_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || { echo "no $deb"; ls "$tmp"; exit 1; }
  dpkg-deb -f "$deb" Package Version Depends
  [ "$(dpkg-deb -f "$deb" Package)" = pelk ] && [ "$(dpkg-deb -f "$deb" Version)" = 1.3 ]
  dpkg-deb -f "$deb" Depends | grep -qE '(^|, )libsdl1\.2debian( \(>= 1\.2\.15\))?(,|$)' ||
    { echo "no dependency on libsdl1.2debian"; exit 1; }
  dpkg-deb -c "$deb" >"$tmp/contents.txt"
  for f in "${files[@]}"; do
    grep -qE " \./$f\$" "$tmp/contents.txt" || { echo "not in the package: $f"; exit 1; }
  done
  # Lintian leaves files in the temporary directory; here they go with $tmp.
  TMPDIR=$tmp lintian --fail-on error "$deb" >"$tmp/lintian.txt" 2>&1 || { cat "$tmp/lintian.txt"; exit 1; }
  cat "$tmp/lintian.txt"
  ;;
*)
  echo "unknown check: $2"
  exit 2
  ;;
esac
