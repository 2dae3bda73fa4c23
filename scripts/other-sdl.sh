# shellcheck shell=bash
# The SDL 1.2 that the system does not have (sdl12-compat on SDL 2 beside
# classic SDL 1.2.15, or the other way round), unpacked with what it needs at
# run time into build-other-sdl/KIND/root, not installed; sourced by
# scripts/test-other-sdl and scripts/bench-sdl after scripts/deps.sh, from the
# top of the checkout. Sets other_kind, other_dir and other_libdir.

# The other SDL 1.2: its name, the packages to unpack, and the library
# package whose run-time dependencies come along where they are missing.
if [ "$(pelk_sdl_package)" = libsdl1.2-dev ]; then
  other_kind=sdl12-compat
  other_packages=(libsdl1.2-compat-dev libsdl1.2-compat libsdl1.2-compat-shim)
  other_library=libsdl1.2-compat-shim
else
  other_kind=classic
  other_packages=(libsdl1.2-dev libsdl1.2debian)
  other_library=libsdl1.2debian
fi
other_dir=$PWD/build-other-sdl/$other_kind
other_libdir=$other_dir/root/usr/lib/$(gcc -print-multiarch)

# The library's run-time dependencies that this machine lacks, recursively.
other_missing_runtime() {
  local queue=("$other_library") seen=" " package dep
  while [ ${#queue[@]} -gt 0 ]; do
    package=${queue[0]}
    queue=("${queue[@]:1}")
    for dep in $(apt-cache depends --no-recommends --no-suggests "$package" | awk '$1 ~ /Depends:$/ && $2 !~ /^</ {print $2}'); do
      [[ $seen == *" $dep "* ]] && continue
      seen+="$dep "
      pelk_installed "$dep" || { echo "$dep"; queue+=("$dep"); }
    done
  done
}

other_unpack() {
  [ ! -f "$other_dir/unpacked" ] || return 0
  rm -rf "$other_dir/root" "$other_dir/debs"
  mkdir -p "$other_dir/debs"
  pelk_offered "${other_packages[0]}" || { echo "the distribution does not offer ${other_packages[0]}"; return 1; }
  local extra deb
  mapfile -t extra < <(other_missing_runtime)
  (cd "$other_dir/debs" && apt-get download -q "${other_packages[@]}" "${extra[@]}" 2>"$other_dir/download.log") ||
    { cat "$other_dir/download.log"; return 1; }
  for deb in "$other_dir"/debs/*.deb; do dpkg -x "$deb" "$other_dir/root"; done
  # Relative to the file, which pkg-config writes out with its spaces escaped.
  sed -i --follow-symlinks 's|^prefix=.*|prefix=${pcfiledir}/../../..|' "$other_libdir/pkgconfig/sdl.pc"
  touch "$other_dir/unpacked"
}
