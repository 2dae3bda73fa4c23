# Installs the Debian packages that are missing; sourced by the other scripts.
# Usage: pelk_install_missing PACKAGE...
pelk_install_missing() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# SDL 1.2: sdl12-compat unless the classic library is installed already.
pelk_sdl_package() {
  if dpkg-query -W -f='${Status}' libsdl1.2-dev 2>/dev/null | grep -q 'install ok installed'; then
    echo libsdl1.2-dev
  else
    echo libsdl1.2-compat-dev
  fi
}

PELK_BUILD_PACKAGES=(cmake g++ make pkg-config "$(pelk_sdl_package)")
# What the tests use besides the build: GoogleTest, libpng and libX11 for the
# tools, Xvfb and friends for the window tests, valgrind, clang for the fuzzers,
# and the checkers of the manual page, desktop entry and Debian package.
PELK_TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev libpng-dev libx11-dev
  xvfb xauth xdotool imagemagick x11-utils valgrind clang libclang-rt-dev
  man-db desktop-file-utils dpkg-dev)
# The Windows build: MinGW-w64, Wine to run what it builds, dpkg-source for
# SDL's source package, zip; GoogleTest's source for the tests.
PELK_WINDOWS_PACKAGES=(cmake make pkg-config g++-mingw-w64-x86-64 wine wine64 dpkg-dev zip unzip googletest)
