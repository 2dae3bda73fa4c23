# shellcheck shell=bash disable=SC2034
# Pelk for another architecture of Debian's, built on this machine: the
# target's packages that the build and the tests need (SDL 1.2 of the kind the
# machine has, GoogleTest, libpng, libX11) and what they need at run time,
# downloaded for that architecture and unpacked into build-arch/ARCH/root,
# not installed; Debian's cross compiler builds against them with
# cmake/cross.cmake, and qemu-user runs what it builds. Sourced by
# scripts/test-arch and scripts/release after scripts/lib/deps.sh, from the top of
# the checkout. The machine's apt set-up stays as it is: no architecture is
# added to it.

# The architectures, each with the name qemu-user gives its processor.
declare -A arch_qemu_cpus=([arm64]=aarch64 [armhf]=arm [i386]=i386 [s390x]=s390x [ppc64el]=ppc64le [riscv64]=riscv64)
# dpkg-architecture, qemu-user, and mount for binfmt_misc, which a bare root
# may lack.
PELK_ARCH_PACKAGES=(dpkg-dev qemu-user-static mount)

# arch_setup ARCH: sets arch, arch_dir, arch_root, arch_triplet (the GNU
# type, which prefixes the cross compiler's names), arch_multiarch and
# arch_qemu and arch_cmake (CMake's options for a build against arch_root);
# where arch_root was not made for the machine's Debian release, SDL 1.2 and
# the packages wanted, it reads the target's package lists. Status 77 where the machine's Debian has no packages
# or no cross compiler for ARCH (riscv64 before Debian 13).
arch_setup() {
  arch=$1
  [ -n "${arch_qemu_cpus[$arch]:-}" ] || { echo "unknown architecture $arch (known: ${!arch_qemu_cpus[*]})"; return 1; }
  arch_dir=$PWD/build-arch/$arch
  arch_root=$arch_dir/root
  arch_triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
  arch_multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  arch_qemu=/usr/bin/qemu-${arch_qemu_cpus[$arch]}-static
  arch_cmake=("-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/cross.cmake" "-DPELK_CROSS_ARCH=$arch"
    "-DPELK_CROSS_SYSROOT=$arch_root" "-DPELK_CROSS_EMULATOR=$arch_qemu")
  arch_wanted="libgtest-dev libpng-dev zlib1g-dev libx11-dev x11proto-dev libstdc++6 libgl1"
  local sources mirror
  sources=$(pelk_debian_sources)
  # What the root is made for: the machine's Debian release (the suites of its
  # sources), its kind of SDL 1.2 and the packages wanted; a root made for
  # another is made again.
  arch_unpacked="Debian: $(awk '{print $2}' <<<"$sources" | paste -sd ' '); SDL 1.2: $(pelk_sdl_kind); $arch_wanted"
  [ "$(cat "$arch_dir/unpacked" 2>/dev/null)" != "$arch_unpacked" ] || return 0
  mirror=${sources%% *}
  [ -n "$mirror" ] || { echo "apt's sources name no mirror of Debian's archive"; return 1; }
  pelk_private_apt_init "$arch_dir/apt" -o Dir::State::status=/dev/null \
    -o APT::Architecture="$arch" -o APT::Architectures="$arch"
  awk -v mirror="$mirror" '$1 == mirror {print "deb " mirror " " $2 " main"}' <<<"$sources" >"$arch_dir/apt/sources.list"
  pelk_private_apt update -qq 2>&1 | grep -v "doesn't support architecture" >&2 || true
  if ! apt-cache "${pelk_private_options[@]}" show libc6 >/dev/null 2>&1 || ! pelk_offered "g++-$arch_triplet"; then
    echo "the Debian release of this machine's apt sources has no packages or no cross compiler for $arch" \
      "(riscv64 has both from Debian 13 on)"
    return 77
  fi
}

# What the build and the tests unpack: the development packages, whose own
# development packages are left out, the C++ library, and OpenGL's, which
# SDL 2 loads where a user asks for its OpenGL renderer; the rest comes along
# as their dependencies.
arch_not_followed() { [[ $1 == *-dev ]]; }

# Downloads and unpacks the target's packages into arch_root, once for a
# given list of packages. The control files' symbols and shlibs go into
# arch_root/DEBIAN, where dpkg-shlibdeps finds them for the libraries below it.
# Status 77 where the mirror does not hold packages that its lists name.
# Absolute symbolic links become relative ones, so that they stay inside the
# root for qemu's -L and the linker; where the packages lay their libraries
# only under /usr (a merged /usr), /lib and its kind point there. SDL's
# pkg-config file finds its prefix from where it lies.
arch_unpack() {
  local wanted extra deb link target dir
  [ "$(cat "$arch_dir/unpacked" 2>/dev/null)" != "$arch_unpacked" ] || return 0
  rm -rf "$arch_root" "$arch_dir/debs" "$arch_dir/unpacked"
  mkdir -p "$arch_dir/debs" "$arch_root/DEBIAN"
  read -ra wanted <<<"$(pelk_sdl_packages "$(pelk_sdl_kind)" "${pelk_private_options[@]}") $arch_wanted"
  mapfile -t extra < <(pelk_depends_closure arch_not_followed "${pelk_private_options[@]}" -- "${wanted[@]}")
  if ! (cd "$arch_dir/debs" && pelk_private_apt download -q "${wanted[@]}" "${extra[@]}" >"$arch_dir/download.log" 2>&1); then
    cat "$arch_dir/download.log"
    # A mirror that lists packages it does not hold (seen on partial mirrors
    # for some architectures) is no fault of Pelk's: the architecture is
    # skipped, and says why.
    grep -q '404 *Not Found' "$arch_dir/download.log" || return 1
    echo "the mirror in apt's sources lists $arch packages that it does not hold (404 above): $arch is skipped"
    return 77
  fi
  for deb in "$arch_dir"/debs/*.deb; do
    dpkg-deb -x "$deb" "$arch_root"
    rm -rf "$arch_dir/control"
    dpkg-deb -e "$deb" "$arch_dir/control"
    [ ! -f "$arch_dir/control/symbols" ] || cat "$arch_dir/control/symbols" >>"$arch_root/DEBIAN/symbols"
    [ ! -f "$arch_dir/control/shlibs" ] || cat "$arch_dir/control/shlibs" >>"$arch_root/DEBIAN/shlibs"
  done
  rm -rf "$arch_dir/control"
  find "$arch_root" -type l -lname '/*' | while read -r link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -s -m --relative-to="$(dirname "$link")" "$arch_root$target")" "$link"
  done
  for dir in "$arch_root"/usr/lib*; do
    [ -e "$arch_root/${dir##*/}" ] || ln -s "usr/${dir##*/}" "$arch_root/${dir##*/}"
  done
  pelk_pc_relative "$arch_root/usr/lib/$arch_multiarch/pkgconfig/sdl.pc"
  echo "$arch_unpacked" >"$arch_dir/unpacked"
}

