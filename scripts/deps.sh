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
  # Others may be installing at the same time: wait for the lock.
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}"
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
# The browser build (Emscripten and its node) and what its tests drive; npm
# only where no node with its own npm is installed.
PELK_WEB_PACKAGES=(cmake make emscripten nodejs python3)
PELK_WEB_TEST_PACKAGES=(chromium)
command -v npm >/dev/null || PELK_WEB_TEST_PACKAGES+=(npm)
