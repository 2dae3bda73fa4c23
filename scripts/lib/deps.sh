# shellcheck shell=bash disable=SC2034
# Installs the Debian packages that are missing; sourced by the other scripts.
# Usage: pelk_install_missing PACKAGE...
# Without apt-get (another distribution) they say so and stop; scripts/run
# builds there from what the tools already find (pelk_build_ready).
pelk_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

pelk_apt() {
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@"
}

pelk_install_missing() {
  local missing=()
  local package
  for package in "$@"; do
    pelk_installed "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! command -v apt-get >/dev/null; then
    echo "scripts/$(basename "$0") installs what it needs with apt-get, as on Debian, and there is no apt-get here." \
      "On other systems scripts/run builds Pelk and opens a file." >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  pelk_apt update -qq
  pelk_apt install -y -qq --no-install-recommends "${missing[@]}"
}

# Whether apt has read package lists: a machine whose lists were never
# fetched (a container image, a fresh root) has none.
# shellcheck disable=SC2016 # apt's format, not the shell's
pelk_lists_read() { [ -n "$(apt-get indextargets --format '$(FILENAME)' 'Created-By: Packages' 2>/dev/null)" ]; }

# Whether the distribution offers PACKAGE; reads the package lists first on a
# machine that has none yet. Without apt nothing is offered.
pelk_offered() {
  command -v apt-get >/dev/null || return 1
  pelk_lists_read || pelk_apt update -qq >&2
  pelk_candidate "$1"
}
pelk_candidate() { apt-cache policy "$1" 2>/dev/null | awk '$1 == "Candidate:" && $2 != "(none)" {found = 1} END {exit !found}'; }

# The source package of PACKAGE where it is installed, else nothing.
pelk_installed_source() {
  dpkg-query -W -f='${Status} ${source:Package}\n' "$1" 2>/dev/null | awk '/install ok installed/ {print $NF}'
}

# Whether PACKAGE as apt offers it (with the apt options that follow) is
# built from source package SOURCE: pelk_offered_from PACKAGE SOURCE [OPTION...]
pelk_offered_from() {
  local package=$1 source=$2
  shift 2
  apt-cache "$@" show --no-all-versions "$package" 2>/dev/null |
    awk -v source="$source" '$1 == "Source:" && $2 == source {found = 1} END {exit !found}'
}

# Whether the libsdl1.2-dev on offer is classic SDL 1.2 (source package
# libsdl1.2): where sdl12-compat has replaced it, that name is sdl12-compat's.
pelk_classic_offered() { pelk_offered libsdl1.2-dev && pelk_offered_from libsdl1.2-dev libsdl1.2; }

# The mirrors and suites of Debian's archive in the machine's apt sources, a
# "URI SUITE" line each, as apt reads them from its Release files; where it
# has read no lists yet, it reads them first.
# shellcheck disable=SC2016 # apt's format, not the shell's
pelk_debian_sources() {
  pelk_lists_read || pelk_apt update -qq >&2
  apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Origin: Debian' 'Label: Debian' | awk '!seen[$0]++'
}

# apt with package lists of its own, so that the machine's apt set-up stays
# as it is. pelk_private_apt_init DIR [OPTION...] makes DIR afresh for them
# (the caller writes DIR/sources.list) and keeps the options, with those
# given, in pelk_private_options; pelk_private_apt runs apt-get with them. As
# root apt downloads where its sandbox user may not write (a build tree, a
# checkout in /root) and says so for each file: that note is left out.
pelk_private_apt_init() {
  local dir=$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
  pelk_private_options=(-o "Dir::Etc::SourceList=$dir/sources.list" -o "Dir::Etc::SourceParts=$dir/sources.list.d"
    -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache" "$@")
}
pelk_private_apt() {
  apt-get "${pelk_private_options[@]}" "$@" 2> >(grep -v '^W: Download is performed unsandboxed' >&2)
}

# Points the pkg-config file FILE of packages unpacked into a folder of their
# own at that folder: its prefix, relative to the file, which pkg-config
# writes out with its spaces escaped.
pelk_pc_relative() {
  # shellcheck disable=SC2016 # pkg-config's variable
  sed -i --follow-symlinks 's|^prefix=.*|prefix=${pcfiledir}/../../..|' "$1"
}

# The packages that PACKAGE... depend on (Depends, Pre-Depends), recursively,
# one a line; those for which the command SKIP succeeds are left out and not
# followed. apt-cache gets the options given before the packages:
# pelk_depends_closure SKIP [OPTION...] -- PACKAGE...
pelk_depends_closure() {
  local skip=$1 options=() seen=" " frontier next dep
  shift
  while [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  shift
  frontier=("$@")
  while [ ${#frontier[@]} -gt 0 ]; do
    next=()
    for dep in $(apt-cache "${options[@]}" depends --no-recommends --no-suggests "${frontier[@]}" |
      awk '$1 ~ /Depends:$/ && $2 !~ /^</ {sub(/:any$/, "", $2); print $2}'); do
      [[ $seen == *" $dep "* ]] && continue
      seen+="$dep "
      "$skip" "$dep" || { echo "$dep"; next+=("$dep"); }
    done
    frontier=("${next[@]}")
  done
}

# The kind of SDL 1.2 to build against: classic or sdl12-compat. One that is
# installed, of either kind, stays: the two replace each other, and their
# source packages tell them apart under either's package names. Where there
# is none, classic SDL 1.2 if the distribution has it, for it costs less CPU
# and memory than sdl12-compat on SDL 2 (see docs/performance.md); else
# sdl12-compat.
pelk_sdl_kind() {
  local package
  for package in libsdl1.2-dev libsdl1.2-compat-dev libsdl1.2debian libsdl1.2-compat-shim; do
    case $(pelk_installed_source "$package") in
      libsdl1.2) echo classic; return ;;
      sdl12-compat) echo sdl12-compat; return ;;
    esac
  done
  if pelk_classic_offered; then echo classic; else echo sdl12-compat; fi
}

# The packages of SDL 1.2 of KIND (classic or sdl12-compat) that a build
# against it unpacks, as apt offers them with the options that follow: the
# development package, then the libraries. Where sdl12-compat has taken over
# classic SDL's names (Debian 13), it goes by those.
# pelk_sdl_packages KIND [OPTION...]
pelk_sdl_packages() {
  if [ "$1" = classic ] || pelk_offered_from libsdl1.2-dev sdl12-compat "${@:2}"; then
    echo libsdl1.2-dev libsdl1.2debian
  else
    echo libsdl1.2-compat-dev libsdl1.2-compat libsdl1.2-compat-shim
  fi
}

# Its development package: sdl12-compat's is libsdl1.2-compat-dev, or
# libsdl1.2-dev where that is sdl12-compat's and installed.
pelk_sdl_package() {
  if [ "$(pelk_sdl_kind)" = classic ] || [ "$(pelk_installed_source libsdl1.2-dev)" = sdl12-compat ]; then
    echo libsdl1.2-dev
  else
    echo libsdl1.2-compat-dev
  fi
}

# What the viewer's build needs that the tools do not find, one a line:
# asked of the tools themselves, so that any system can answer.
pelk_build_missing() {
  command -v "${CXX:-c++}" >/dev/null || echo "a C++20 compiler (g++ or clang++)"
  command -v cmake >/dev/null || echo "CMake"
  command -v make >/dev/null || echo "make"
  if ! command -v pkg-config >/dev/null; then
    echo "pkg-config"
    command -v sdl-config >/dev/null || echo "SDL 1.2's development files"
  elif ! pkg-config --exists sdl; then
    echo "SDL 1.2's development files"
  fi
}

# Makes sure the viewer can be built: with nothing missing nothing is
# installed (and without apt no package manager is asked at all); else
# apt-get installs it, and without apt-get a message says what is missing and
# how to get it.
pelk_build_ready() {
  local missing
  missing=$(pelk_build_missing)
  [ -n "$missing" ] || return 0
  if command -v apt-get >/dev/null; then
    pelk_install_missing "${PELK_BUILD_PACKAGES[@]}"
    return
  fi
  echo "scripts/$(basename "$0"): missing: $(paste -sd, <<<"$missing" | sed 's/,/, /g')." \
    "There is no apt-get here: install what is missing with the system's package manager" \
    "(SDL 1.2 comes as sdl12-compat: sdl12-compat-devel on Fedora, sdl12-compat on Arch) and run it again." >&2
  return 1
}

# What the viewer's build needs; nothing more, so that a user's build has no
# hidden needs.
PELK_BUILD_PACKAGES=(cmake g++ make pkg-config "$(pelk_sdl_package)")
# The Debian package's build through debian/ (dpkg-buildpackage), besides the
# viewer's build: build-essential, and the build dependencies by the names
# debian/control gives them (pkgconf, which pkg-config only pulls in), its
# tests' too, which a release's build runs.
PELK_DEBIAN_PACKAGES=(build-essential debhelper dpkg-dev pkgconf libgtest-dev libpng-dev libx11-dev)
# What the tests use besides the build: GoogleTest, libpng and libX11 for the
# tools, Xvfb and friends for the window tests, valgrind, clang for the fuzzers,
# the checkers of the manual page, desktop entry (and the MIME database that
# its types are checked against), AppStream metainfo (AppStream's and
# appstream-glib's, and the catalogue composed of it, whose compose reads the
# scalable icon through GdkPixbuf's SVG loader in librsvg2-common) and Debian
# package, the Debian package's build (so all of debian/control's build
# dependencies are here,
# as package.builddeps checks), rpm's reader of the RPM's recipe, zip, and GNU
# time for each stage's largest process.
PELK_TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev libpng-dev libx11-dev
  xvfb xauth xdotool imagemagick x11-utils valgrind clang libclang-rt-dev
  man-db desktop-file-utils shared-mime-info appstream appstream-util appstream-compose librsvg2-common
  "${PELK_DEBIAN_PACKAGES[@]}"
  file lintian rpm zip unzip time)
# A release besides the builds of scripts/web and scripts/build-windows: the
# Debian package's tools, zip, git for the commit's time; and for its check,
# diffoscope with the tools it reads these files with.
PELK_RELEASE_PACKAGES=(dpkg-dev file zip git)
PELK_RELEASE_CHECK_PACKAGES=(diffoscope-minimal python3-debian binutils-multiarch unzip xxd xz-utils)
# The packages for Fedora and Arch (scripts/package-others): rpmbuild,
# makepkg and pacman, without which makepkg will not start, bsdtar to read what
# they make, the libraries of the tests their builds run, the checkers their
# recipes run, find-debuginfo and what it runs (eu-strip, cpio), and
# hardening-check.
PELK_OTHERS_PACKAGES=(cmake g++ make pkg-config "$(pelk_sdl_package)" git rpm makepkg pacman-package-manager fakeroot zstd libarchive-tools
  libgtest-dev libpng-dev libx11-dev desktop-file-utils appstream appstream-util debugedit elfutils cpio devscripts)
# The browser build (Emscripten and its node) and what its tests drive:
# Chromium, Firefox ESR, and WebKitGTK's WebDriver with its MiniBrowser;
# Ninja, which builds the page too; npm only where no node with its own npm
# is installed.
PELK_WEB_PACKAGES=(cmake make emscripten nodejs python3)
PELK_WEB_TEST_PACKAGES=(chromium firefox-esr webkit2gtk-driver ninja-build)
command -v npm >/dev/null || PELK_WEB_TEST_PACKAGES+=(npm)
# The Windows build: MinGW-w64, Wine to run what it builds, Debian's archive
# keyring and dpkg-source for SDL's source package, zip; GoogleTest's source
# for the tests, and icoutils to read pelk.exe's resources.
PELK_WINDOWS_PACKAGES=(cmake make pkg-config g++-mingw-w64-x86-64 wine wine64 debian-archive-keyring dpkg-dev zip
  unzip googletest icoutils)
