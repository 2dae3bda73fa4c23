# shellcheck shell=bash
# Sourced by the scripts that pack what users get and by the tests of it:
# Pelk's version, as project() in CMakeLists.txt gives it, what cmake
# --install lays out, and zip archives that hold the same bytes each time
# they are made.
pelk_checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
PELK_VERSION=$(sed -n 's/^project(pelk VERSION \([^ )]*\).*/\1/p' "$pelk_checkout/CMakeLists.txt")
[ -n "$PELK_VERSION" ] || { echo "no version in project() of CMakeLists.txt" >&2; return 1; }
# The RPM's recipe, named as rpmbuild and Fedora name one: after the package,
# with rpm's own suffix.
PELK_RPM_RECIPE=packaging/rpm/pelk.spec

# What cmake --install lays out below its prefix, for the checks of the
# packages: Pelk's AppStream id as CMakeLists.txt sets it (the window's class
# is it too), the icon's sizes as cmake/install.cmake does, and the files.
# pelk_cmake_set FILE VARIABLE
pelk_cmake_set() { sed -n "s/^set($2 \(.*\))\$/\1/p" "$pelk_checkout/$1"; }
PELK_APP_ID=$(pelk_cmake_set CMakeLists.txt PELK_APP_ID)
read -ra PELK_ICON_SIZES <<<"$(pelk_cmake_set cmake/install.cmake PELK_ICON_SIZES)"
[ -n "$PELK_APP_ID" ] && [ ${#PELK_ICON_SIZES[@]} -gt 0 ] ||
  { echo "no PELK_APP_ID in CMakeLists.txt or no PELK_ICON_SIZES in cmake/install.cmake" >&2; return 1; }
PELK_INSTALLED_FILES=(bin/pelk share/man/man1/pelk.1 "share/applications/$PELK_APP_ID.desktop"
  "share/metainfo/$PELK_APP_ID.metainfo.xml" "share/icons/hicolor/scalable/apps/$PELK_APP_ID.svg"
  share/doc/pelk/LICENSE share/doc/pelk/README.md share/doc/pelk/changelog)
for size in "${PELK_ICON_SIZES[@]}"; do
  PELK_INSTALLED_FILES+=("share/icons/hicolor/${size}x$size/apps/$PELK_APP_ID.png")
done
unset size

# The time every file of a release carries: SOURCE_DATE_EPOCH where it is
# set, else the date of debian/changelog's last entry, which
# dpkg-buildpackage takes where it is not set, so that a package rebuilt from
# the Debian source package alone carries the release's times.
pelk_source_date() {
  [ -n "${SOURCE_DATE_EPOCH:-}" ] ||
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$pelk_checkout/debian/changelog" -S Timestamp)
  export SOURCE_DATE_EPOCH
}

# pelk_zip ZIP FOLDER: packs FOLDER, named as from where you stand, into ZIP.
# Names in byte order, every time SOURCE_DATE_EPOCH's (zip stores local time,
# hence UTC), modes rw-r--r-- and rwxr-xr-x for folders and programs whatever
# the umask, and no owners (-X).
pelk_zip() {
  local zip=$1 folder=$2
  pelk_source_date
  chmod -R u=rwX,go=rX "$folder"
  find "$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  rm -f "$zip"
  find "$folder" | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$zip"
}

# The commit that the source tarball and the Debian package are made of:
# HEAD, or another that the caller names (the package's tests name one of the
# changes not yet committed, from git stash create).
pelk_commit=HEAD

# pelk_source_tarball TARBALL: the source release of pelk_commit,
# pelk-VERSION/ in a .tar.gz, from git archive: every time in it the commit's
# and gzip's -n, so the same bytes each time. debian/ stays out: it is the
# Debian source package's own part, beside the tarball as its orig, and a
# distribution that packages Pelk brings its own.
pelk_source_tarball() {
  git -C "$pelk_checkout" archive --format=tar --prefix="pelk-$PELK_VERSION/" "$pelk_commit" -- . ':(exclude)debian' |
    gzip -9n >"$1"
}

# pelk_debian_source TARBALL DIR: the Debian source package's tree in
# DIR/pelk-VERSION, the tarball unpacked with the commit's debian/ in it, and
# the tarball beside it as its orig, which dpkg-buildpackage wants there.
pelk_debian_source() {
  local tarball=$1 dir=$2
  mkdir -p "$dir"
  cp "$tarball" "$dir/pelk_$PELK_VERSION.orig.tar.gz"
  tar -C "$dir" -xzf "$tarball"
  git -C "$pelk_checkout" archive --format=tar "$pelk_commit" debian | tar -C "$dir/pelk-$PELK_VERSION" -x
}

# pelk_pkgbuild TARBALL PKGBUILD: the Arch recipe for the release TARBALL,
# with its SHA-256 where packaging/arch/PKGBUILD, which has no tarball to
# sum, says SKIP.
pelk_pkgbuild() {
  local sum
  sum=$(sha256sum "$1" | cut -d' ' -f1)
  sed "s/^sha256sums=('SKIP')$/sha256sums=('$sum')/" "$pelk_checkout/packaging/arch/PKGBUILD" >"$2"
  grep -qx "sha256sums=('$sum')" "$2" || { echo "packaging/arch/PKGBUILD has no sha256sums=('SKIP') to fill in" >&2; return 1; }
}

# pelk_hardening_check PROGRAM: hardening-check's report on PROGRAM, and
# whether every line says yes but those that no program built on Debian can
# pass, whose reasons are in docs/releases.md: control flow integrity and
# branch protection, which the C library's start files lack, and stack clash
# protection, which hardening-check finds only in a function whose frame is
# larger than a page, where Pelk has none.
pelk_hardening_check() {
  local report
  report=$(hardening-check "$1") || true
  echo "$report"
  ! grep -vE '^/|: yes|^ (Control flow integrity|Branch Protection): no|^ Stack clash protection: unknown' <<<"$report" >/dev/null
}

# The package's version: Pelk's, and Debian's revision of its package.
pelk_debian_version() { dpkg-parsechangelog -l "$pelk_checkout/debian/changelog" -S Version; }

# pelk_debian_package TARBALL DIR PROFILES [OPTION...]: the packages built
# from the tarball through debian/ in DIR by dpkg-buildpackage, with the
# build profiles PROFILES (a comma list; none builds as a build daemon does,
# tests and all) and its options given (-b: the binary packages alone, not
# the source package); nocheck among the profiles also leaves the tests out
# (DEB_BUILD_OPTIONS, as Debian pairs them). What is built goes into DIR;
# the build's log into DIR/build.log, whose end is shown where the build
# fails. dpkg-buildflags puts DIR's path into the compiler's flags, which
# split at spaces: DIR is to have none. dpkg-buildpackage runs through the
# command of pelk_debian_runner, where one is set (scripts/test-debian's
# runs it in a root of its own).
pelk_debian_runner=()
pelk_debian_package() {
  local tarball=$1 dir=$2 profiles=$3 options=parallel=4
  shift 3
  [[ ,$profiles, != *,nocheck,* ]] || options+=" nocheck"
  pelk_debian_source "$tarball" "$dir"
  (cd "$dir/pelk-$PELK_VERSION" &&
    DEB_BUILD_OPTIONS=$options "${pelk_debian_runner[@]}" dpkg-buildpackage -us -uc ${profiles:+"-P$profiles"} "$@") \
    >"$dir/build.log" 2>&1 || { tail -40 "$dir/build.log"; return 1; }
}
