# shellcheck shell=bash disable=SC2034
# Installs the Debian packages that are missing; sourced by the other scripts.
# Usage: pelk_install_missing PACKAGE...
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
  echo "Installing: ${missing[*]}"
  pelk_apt update -qq
  pelk_apt install -y -qq --no-install-recommends "${missing[@]}"
}

# Whether the distribution offers PACKAGE; reads the package lists first on a
# machine that has none yet.
pelk_offered() {
  pelk_candidate libc6 || pelk_apt update -qq >&2
  pelk_candidate "$1"
}
pelk_candidate() { apt-cache policy "$1" 2>/dev/null | awk '$1 == "Candidate:" && $2 != "(none)" {found = 1} END {exit !found}'; }

# SDL 1.2 to build against. One that is installed, of either kind, stays:
# the two replace each other. Where there is none, classic SDL 1.2 if the
# distribution has it, for it costs far less CPU and memory than sdl12-compat
# on SDL 2 (see the README's Performance); else sdl12-compat.
pelk_sdl_package() {
  if pelk_installed libsdl1.2-compat-dev || pelk_installed libsdl1.2-compat-shim; then
    echo libsdl1.2-compat-dev
  elif pelk_installed libsdl1.2-dev || pelk_installed libsdl1.2debian || pelk_offered libsdl1.2-dev; then
    echo libsdl1.2-dev
  else
    echo libsdl1.2-compat-dev
  fi
}

# What the viewer's build needs; nothing more, so that a user's build has no
# hidden needs.
PELK_BUILD_PACKAGES=(cmake g++ make pkg-config "$(pelk_sdl_package)")
# What the tests use besides the build: GoogleTest, libpng and libX11 for the
# tools, Xvfb and friends for the window tests, valgrind, clang for the fuzzers,
# the checkers of the manual page, desktop entry and Debian package, and zip.
PELK_TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev libpng-dev libx11-dev
  xvfb xauth xdotool imagemagick x11-utils valgrind clang libclang-rt-dev
  man-db desktop-file-utils dpkg-dev file lintian zip unzip)
# A release besides the builds of scripts/web and scripts/build-windows: the
# Debian package's tools, zip, git for the commit's time; and for its check,
# diffoscope with the tools it reads these files with.
PELK_RELEASE_PACKAGES=(dpkg-dev file zip git)
PELK_RELEASE_CHECK_PACKAGES=(diffoscope-minimal python3-debian binutils-multiarch unzip xxd xz-utils)
# The browser build (Emscripten and its node) and what its tests drive; npm
# only where no node with its own npm is installed.
PELK_WEB_PACKAGES=(cmake make emscripten nodejs python3)
PELK_WEB_TEST_PACKAGES=(chromium)
command -v npm >/dev/null || PELK_WEB_TEST_PACKAGES+=(npm)
# The Windows build: MinGW-w64, Wine to run what it builds, Debian's archive
# keyring and dpkg-source for SDL's source package, zip; GoogleTest's source
# for the tests.
PELK_WINDOWS_PACKAGES=(cmake make pkg-config g++-mingw-w64-x86-64 wine wine64 debian-archive-keyring dpkg-dev zip
  unzip googletest)
