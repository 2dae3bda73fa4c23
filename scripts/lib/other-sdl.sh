# shellcheck shell=bash
# The SDL 1.2 that the system does not have (sdl12-compat on SDL 2 beside
# classic SDL 1.2.15, or the other way round), unpacked with what it needs at
# run time into build-other-sdl/KIND/root, not installed; sourced by
# scripts/test-other-sdl and scripts/bench-sdl after scripts/lib/deps.sh, from the
# top of the checkout. Sets other_kind, other_dir and other_libdir.
# Classic SDL 1.2 comes from the machine's own release where it has it, else
# from Debian 12's, the last one with it (see other_classic_lists).

# The other SDL 1.2: its name, the packages to unpack, and the library
# package whose run-time dependencies come along where they are missing.
other_kind=classic
[ "$(pelk_sdl_kind)" != classic ] || other_kind=sdl12-compat
read -ra other_packages <<<"$(pelk_sdl_packages "$other_kind")"
other_library=${other_packages[-1]}
other_dir=$PWD/build-other-sdl/$other_kind
other_libdir=$other_dir/root/usr/lib/$(gcc -print-multiarch)

# Options that point apt at package lists of other_dir's own; none: the machine's.
other_apt=()

# Where the machine's release has no classic SDL 1.2 (sdl12-compat has taken
# over its package names), Debian 12's lists, fetched into other_dir from the
# Debian mirror of the machine's own apt sources and checked as apt checks its
# own lists, against the machine's keys. What the machine has installed is kept
# out of them, so that its own newer packages of the same names do not win.
# The machine's apt set-up stays as it is.
other_classic_lists() {
  local mirror
  mirror=$(pelk_debian_sources | awk '{print $1; exit}')
  [ -n "$mirror" ] || { echo "no Debian mirror in the machine's apt sources"; return 1; }
  pelk_private_apt_init "$other_dir/apt" -o Dir::State::status=/dev/null
  echo "deb $mirror bookworm main" >"$other_dir/apt/sources.list"
  other_apt=("${pelk_private_options[@]}")
  echo "Classic SDL 1.2 from Debian 12's packages at $mirror"
  pelk_private_apt update -qq
}

# Whether the development package on offer is of the kind other_kind names:
# sdl12-compat's packages come from source package sdl12-compat, classic's
# from libsdl1.2, whatever their names.
other_offered() {
  local source=sdl12-compat
  [ "$other_kind" = sdl12-compat ] || source=libsdl1.2
  pelk_offered_from "${other_packages[0]}" "$source" "${other_apt[@]}"
}

# The library's run-time dependencies that this machine lacks, recursively.
other_missing_runtime() { pelk_depends_closure pelk_installed "${other_apt[@]}" -- "$other_library"; }

other_unpack() {
  [ ! -f "$other_dir/unpacked" ] || return 0
  rm -rf "$other_dir/root" "$other_dir/debs"
  mkdir -p "$other_dir/debs"
  if ! { pelk_offered "${other_packages[0]}" && other_offered; }; then
    [ "$other_kind" = classic ] || { echo "the distribution does not offer ${other_packages[0]}"; return 1; }
    other_classic_lists || return 1
    other_offered || { echo "Debian 12's lists offer no classic ${other_packages[0]}"; return 1; }
  fi
  local extra deb
  mapfile -t extra < <(other_missing_runtime)
  (cd "$other_dir/debs" && apt-get "${other_apt[@]}" download -q "${other_packages[@]}" "${extra[@]}" 2>"$other_dir/download.log") ||
    { cat "$other_dir/download.log"; return 1; }
  for deb in "$other_dir"/debs/*.deb; do dpkg -x "$deb" "$other_dir/root"; done
  pelk_pc_relative "$other_libdir/pkgconfig/sdl.pc"
  touch "$other_dir/unpacked"
}
