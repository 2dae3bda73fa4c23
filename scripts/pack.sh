# shellcheck shell=bash
# Sourced by the scripts that pack what users get and by the tests of it:
# Pelk's version, as project() in CMakeLists.txt gives it, and zip archives
# that hold the same bytes each time they are made.
pelk_checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PELK_VERSION=$(sed -n 's/^project(pelk VERSION \([^ )]*\).*/\1/p' "$pelk_checkout/CMakeLists.txt")
[ -n "$PELK_VERSION" ] || { echo "no version in project() of CMakeLists.txt" >&2; return 1; }

# The time every file of a release carries: SOURCE_DATE_EPOCH where it is
# set, else the last commit's time.
pelk_source_date() {
  [ -n "${SOURCE_DATE_EPOCH:-}" ] || SOURCE_DATE_EPOCH=$(git -C "$pelk_checkout" log -1 --format=%ct)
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
