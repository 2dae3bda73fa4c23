#!/usr/bin/env bash
# Checks of what users get:
# package_check.sh BUILD_DIR install|man|desktop|icons|metainfo|releases|compose|recipes|builddeps|deb|installed|tarball|copied|version|watch|reproducible
# A check whose tool is not installed says which and ends with 77 (skipped).
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")/.." && pwd)
. "$source/scripts/lib/pack.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A cross build's package is its target's: a Debian cross-build against the
# same sysroot, as scripts/release builds it, its program run under qemu
# (see cmake/cross.cmake).
cached() { sed -n "s|^$1:[A-Z]*=||p" "$build/CMakeCache.txt"; }
arch=$(cached PELK_CROSS_ARCH)
# The checks build the binary package alone, the tests left to the suite.
profiles=nocheck deb_options=(-b) cross_cmake=() run=()
if [ -n "$arch" ]; then
  PELK_CROSS_SYSROOT=$(cached PELK_CROSS_SYSROOT) PELK_CROSS_EMULATOR=$(cached PELK_CROSS_EMULATOR)
  export PELK_CROSS_SYSROOT PELK_CROSS_EMULATOR
  profiles+=,cross deb_options+=("--host-arch=$arch" -d)
  for variable in CMAKE_TOOLCHAIN_FILE PELK_CROSS_ARCH PELK_CROSS_SYSROOT PELK_CROSS_EMULATOR; do
    cross_cmake+=("-D$variable=$(cached "$variable")")
  done
  run=("$PELK_CROSS_EMULATOR" -L "$PELK_CROSS_SYSROOT")
else
  arch=$(dpkg --print-architecture)
fi

# Sets pelk_commit to the checkout as it stands, with its changes not
# committed (of the files git knows). git stash create refreshes the index
# that it reads, under the index's lock, which the checks that run side by
# side would take from one another in a checkout with changes: each reads a
# copy of its own. That copy is refreshed first: in a checkout copied with
# cp -r, or whose files' times changed, the index's stat data are stale and
# git stash create fails on them.
commit_as_it_stands() {
  cp "$(git -C "$source" rev-parse --path-format=absolute --git-path index)" "$tmp/index"
  GIT_INDEX_FILE=$tmp/index git -C "$source" update-index -q --refresh
  pelk_commit=$(GIT_INDEX_FILE=$tmp/index git -C "$source" stash create)
  pelk_commit=${pelk_commit:-HEAD}
}

# make_deb [DIR]: the package of the checkout as it stands, with its changes
# not committed (of the files git knows), built through debian/ in DIR
# ($tmp/package where none is given) as scripts/release builds it.
make_deb() {
  local dir=${1:-$tmp/package}
  need dpkg-buildpackage dh
  git -C "$source" rev-parse --git-dir >/dev/null 2>&1 ||
    { echo "skipped: the package is built from what git holds, and $source is no git checkout"; exit 77; }
  commit_as_it_stands
  pelk_source_tarball "$tmp/pelk.tar.gz"
  pelk_debian_package "$tmp/pelk.tar.gz" "$dir" "$profiles" "${deb_options[@]}" || exit 1
  # The one .deb beside its debug symbols' whatever its name and version:
  # the checks compare those with their own.
  mapfile -t debs < <(find "$dir" -maxdepth 1 -name '*.deb' ! -name '*-dbgsym_*')
  [ ${#debs[@]} -eq 1 ] || { echo "not one .deb built:"; ls "$dir"; exit 1; }
  deb=${debs[0]}
}

# deb_field_is FIELD VALUE: the package's control field FIELD is VALUE.
deb_field_is() {
  local got
  got=$(dpkg-deb -f "$deb" "$1")
  [ "$got" = "$2" ] || { echo "the package's $1 is $got, not $2"; exit 1; }
}

formats=('[raw:1bpp hi]' '[raw:2bpp hi]' '[raw:2bpp lo]' '[raw:4bpp hi]' '[raw:4bpp lo]' '[raw:byte]'
  '[8x8:1bpp hi]' '[8x8:2bpp SNES]' '[8x8:2bpp NES]' '[8x8:4bpp SNES]' '[8x8:4bpp Genesis]'
  '[8x8:byte]' '[8x8:8bpp SNES]')
id=$PELK_APP_ID
files=("${PELK_INSTALLED_FILES[@]/#/usr/}")
# The Debian package has its manual page and changelog compressed (and the
# README, which is larger than dh_compress leaves as it is), Debian's
# copyright and changelog, and no licence besides the copyright.
deb_files=(usr/share/doc/pelk/copyright usr/share/doc/pelk/changelog.Debian.gz)
for f in "${files[@]}"; do
  case $f in
    */LICENSE) ;;
    */man1/pelk.1 | */changelog | */README.md) deb_files+=("$f.gz") ;;
    *) deb_files+=("$f") ;;
  esac
done

install_into() {
  DESTDIR=$1 cmake --install "$build" --prefix /usr >/dev/null
}

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

# The metainfo FILE as both of its validators take it, with no error and no
# warning: AppStream's appstreamcli (its notes, which differ from one version
# of AppStream to the next, are shown), and appstream-glib's stricter
# appstream-util, which Fedora's packages run, on its style too (it reads
# only files named as metainfo is).
validate_metainfo() {
  local out
  out=$(appstreamcli validate --pedantic --no-net --no-color "$1" 2>&1) || { echo "$out"; exit 1; }
  if grep -qE '^[EW]: ' <<<"$out"; then echo "$out"; exit 1; fi
  grep -E '^[IP]: ' <<<"$out" || true
  mkdir -p "$tmp/validate"
  cp "$1" "$tmp/validate/$id.metainfo.xml"
  out=$(appstream-util validate --nonet "$tmp/validate/$id.metainfo.xml" 2>&1) || { echo "$out"; exit 1; }
}

case $2 in
install)
  # Below /usr, and below another prefix with a space in it: the same files
  # in the same places, and no others.
  for prefix in /usr '/opt/pelk 2'; do
    DESTDIR=$tmp/root cmake --install "$build" --prefix "$prefix" >/dev/null
    (cd "$tmp/root$prefix" && find . -type f | sed 's|^\./|usr/|' | sort) >"$tmp/installed"
    printf '%s\n' "${files[@]}" | sort | diff -u - "$tmp/installed" ||
      { echo "below $prefix: - not installed, + not expected"; exit 1; }
    [ -x "$tmp/root$prefix/bin/pelk" ] || { echo "$prefix/bin/pelk is not executable"; exit 1; }
    rm -rf "$tmp/root"
  done
  ;;
man)
  install_into "$tmp"
  page=$tmp/usr/share/man/man1/pelk.1
  MANWIDTH=80 man --warnings -l "$page" >/dev/null 2>"$tmp/warnings.txt"
  if [ -s "$tmp/warnings.txt" ]; then cat "$tmp/warnings.txt"; exit 1; fi
  for text in "${formats[@]}" NAME SYNOPSIS DESCRIPTION KEYS FORMATS DIAGNOSTICS 'EXIT STATUS' \
    'SDL_Init failed' 'SDL_SetVideoMode failed' 'Out of memory' 'Is a directory' 'Not a regular file or block device' 'usage: pelk filename'; do
    grep -qF -- "$text" "$page" || { echo "the manual page lacks: $text"; exit 1; }
  done
  ;;
desktop)
  need desktop-file-validate
  install_into "$tmp"
  entry=$tmp/usr/share/applications/"$id".desktop
  out=$(desktop-file-validate "$entry" 2>&1) || { echo "$out"; exit 1; }
  [ -z "$out" ] || { echo "$out"; exit 1; }
  # Offered by "Open with", which passes the file, but not in the menus: Pelk
  # shows nothing without a file. Its window's class is Pelk's id (see
  # tests/window/desktop.sh).
  for line in 'Exec=pelk %f' 'Terminal=false' 'NoDisplay=true' "Icon=$id" "StartupWMClass=$id"; do
    grep -qxF -- "$line" "$entry" || { echo "$id.desktop lacks: $line"; exit 1; }
  done
  # Its file types are those of data/rom-types, in order, each one that the
  # system's MIME database has by that name.
  types=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d')
  listed=$(awk '!/^#/ && NF {print $1}' "$source/data/rom-types")
  [ "$types" = "$listed" ] ||
    { echo "the entry's types (+), data/rom-types' (-):"; diff <(echo "$listed") <(echo "$types"); exit 1; }
  database=/usr/share/mime/packages/freedesktop.org.xml
  [ -f "$database" ] || { echo "skipped: the types against the MIME database, for there is no $database"; exit 77; }
  for type in $types; do
    grep -qF "<mime-type type=\"$type\">" "$database" || { echo "$database has no type $type"; exit 1; }
  done
  ;;
icons)
  # Each PNG as large as its folder says, in the two colours of the SVG.
  need identify
  install_into "$tmp"
  apps=$tmp/usr/share/icons/hicolor
  grep -q '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"' "$apps/scalable/apps/$id.svg" ||
    { echo "not the icon's SVG:"; cat "$apps/scalable/apps/$id.svg"; exit 1; }
  colours=$(grep -oE 'fill="#[0-9a-f]{6}"' "$apps/scalable/apps/$id.svg" | cut -d'"' -f2 | sort | paste -sd' ')
  for size in "${PELK_ICON_SIZES[@]}"; do
    png=$apps/${size}x$size/apps/$id.png
    got=$(identify -format '%w %h %k' "$png")
    [ "$got" = "$size $size 2" ] || { echo "$png: $got, not $size $size 2 (width, height, colours)"; exit 1; }
    pixels=$(convert "$png" -unique-colors -depth 8 txt:- | grep -oE '#[0-9A-F]{6}' | tr 'A-F' 'a-f' | sort | paste -sd' ')
    [ "$pixels" = "$colours" ] || { echo "$png: colours $pixels, the SVG's $colours"; exit 1; }
  done
  ;;
metainfo)
  # Valid to the letter; named as the desktop entry and icons are; a summary
  # that software centres show whole (Flathub's 35 characters at most); the
  # screenshots the README's, under the project's home; its releases the
  # changelog's, newest first.
  need appstreamcli appstream-util
  install_into "$tmp"
  metainfo=$tmp/usr/share/metainfo/$id.metainfo.xml
  validate_metainfo "$metainfo"
  for text in "<id>$id</id>" "<launchable type=\"desktop-id\">$id.desktop</launchable>" '<binary>pelk</binary>' \
    '<control>keyboard</control>' '<project_license>MIT</project_license>' '<content_rating type="oars-1.1"/>'; do
    grep -qF -- "$text" "$metainfo" || { echo "the metainfo lacks: $text"; exit 1; }
  done
  summary=$(sed -n 's|^ *<summary>\(.*\)</summary>$|\1|p' "$metainfo")
  [ -n "$summary" ] && [ ${#summary} -le 35 ] || { echo "the summary has ${#summary} characters: $summary"; exit 1; }
  shots=$(grep -oE '<image>[^<]*</image>' "$metainfo" | sed -E 's|<image>https://pelk\.example\.org/(.*)</image>|\1|')
  readme=$(grep -oE '^!\[[^]]*\]\(docs/screenshot-(raw|tile)\.png\)' "$source/README.md" | sed -E 's/.*\((.*)\)/\1/')
  if [ -z "$shots" ] || [ "$shots" != "$readme" ]; then
    printf 'screenshots:\n%s\nthe README'"'"'s:\n%s\n' "$shots" "$readme"
    exit 1
  fi
  versions=$(grep -oE '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
  [ "$versions" = "$(sed -nE 's/^pelk \(([^)]*)\).*/\1/p' "$source/docs/changelog")" ] ||
    { echo "releases $versions, not the changelog's"; exit 1; }
  ;;
releases)
  # The metainfo's releases made of a changelog: its items joined across
  # lines and escaped, each entry's first as the paragraph that a release's
  # description starts with, the dates of each entry, newest first.
  need appstreamcli appstream-util
  cat >"$tmp/changelog" <<'END'
pelk (2.0) unstable; urgency=medium

  * Tiles of <16> colours & more, on an item
    of two lines.
  * A second item, on two lines
    as well.
  * A third.

 -- The Pelk developers <pelk@example.org>  Sat, 02 Jan 2027 12:00:00 +0000

pelk (1.9.1) unstable; urgency=low

  * Fixes of 1.9.

 -- The Pelk developers <pelk@example.org>  Tue, 9 Nov 2026 08:30:00 +0100
END
  cmake -DTEMPLATE="$source/data/$id.metainfo.xml.in" -DCHANGELOG="$tmp/changelog" -DOUTPUT="$tmp/out.xml" \
    -P "$source/cmake/metainfo.cmake"
  validate_metainfo "$tmp/out.xml"
  sed -n '/<releases>/,/<\/releases>/p' "$tmp/out.xml" >"$tmp/releases.xml"
  cat >"$tmp/expected.xml" <<'END'
  <releases>
    <release version="2.0" date="2027-01-02">
      <description>
        <p>Tiles of &lt;16&gt; colours &amp; more, on an item of two lines.</p>
        <ul>
          <li>A second item, on two lines as well.</li>
          <li>A third.</li>
        </ul>
      </description>
    </release>
    <release version="1.9.1" date="2026-11-09">
      <description>
        <p>Fixes of 1.9.</p>
      </description>
    </release>
  </releases>
END
  diff -u "$tmp/expected.xml" "$tmp/releases.xml"
  ;;
compose)
  # What a software centre's catalogue takes of the installed tree: Pelk
  # with its icon, its screenshots, and no complaint.
  need appstreamcli
  [ -x /usr/libexec/appstreamcli-compose ] || { echo "skipped: appstream-compose is not installed"; exit 77; }
  install_into "$tmp/root"
  # A run that fails names its hints alone; the hints' file says what each
  # was about (a file that could not be read, and why).
  appstreamcli compose --no-net --no-color --origin=pelk --result-root="$tmp/out" --hints-dir="$tmp/hints" \
    "$tmp/root" >"$tmp/compose.log" 2>&1 ||
    { cat "$tmp/compose.log"; sed -n '/^- Unit/,$p' "$tmp/hints/pelk.hints.yaml" 2>/dev/null; exit 1; }
  # The hints' file: the explanation of every tag, with its severity, then
  # the hints given, each a tag.
  hints=$(awk '/^- Tag: / { tag = $3 } /^  Severity: (error|warning)$/ { bad[tag] = 1 }
    /^    - tag: / && bad[$3] { print $3 }' "$tmp/hints/pelk.hints.yaml")
  [ -z "$hints" ] || { echo "errors and warnings: $hints"; sed -n '/^- Unit/,$p' "$tmp/hints/pelk.hints.yaml"; exit 1; }
  catalog=$(gzip -dc "$tmp/out/usr/share/swcatalog/xml/pelk.xml.gz")
  for text in "<id>$id</id>" '<icon type="cached" width="64" height="64">'"$id.png</icon>" "<icon type=\"stock\">$id</icon>" \
    '<image type="source">https://pelk.example.org/docs/screenshot-raw.png</image>' '<keyword>ROM</keyword>'; do
    grep -qF -- "$text" <<<"$catalog" || { echo "the catalogue lacks: $text"; echo "$catalog"; exit 1; }
  done
  [ -f "$tmp/out/usr/share/swcatalog/icons/pelk/64x64/$id.png" ] || { echo "no icon in the catalogue"; exit 1; }
  ;;
recipes)
  # The RPM's %files take in all that cmake --install lays out, and each of
  # its paths takes something, without building the RPM (scripts/package-others
  # builds it and the Arch package, whose package() installs it all).
  need rpmspec
  install_into "$tmp/root"
  rpmspec -P --load "$source/packaging/rpm/macros.cmake" "$source/$PELK_RPM_RECIPE" >"$tmp/recipe"
  (cd "$tmp/root" && find . -type f | sed 's|^\.||' | sort) >"$tmp/installed"
  : >"$tmp/taken"
  while read -r pattern; do
    mapfile -t taken < <(cd "$tmp/root" && compgen -G ".$pattern")
    [ ${#taken[@]} -gt 0 ] || { echo "%files: $pattern takes no file"; exit 1; }
    (cd "$tmp/root" && find "${taken[@]}" -type f | sed 's|^\.||') >>"$tmp/taken"
  done < <(sed -n '/^%files/,/^%changelog/p' "$tmp/recipe" | sed -nE 's/^(%(doc|license) +)?(\/[^ ]*)$/\3/p')
  untaken=$(sort -u "$tmp/taken" | comm -23 "$tmp/installed" -)
  [ -z "$untaken" ] || { echo "installed, but not in the RPM's %files:"; echo "$untaken"; exit 1; }
  ;;
builddeps)
  # The packages scripts/test installs satisfy debian/control's build
  # dependencies, with build-essential, as apt offers them: each by its name
  # or by what one of them provides, not by a dependency of a dependency,
  # which another release of the distribution may drop. dpkg-checkbuilddeps
  # reads a record of dpkg's in which these alone are installed.
  need apt-cache dpkg-checkbuilddeps
  . "$source/scripts/lib/deps.sh"
  pelk_lists_read || { echo "skipped: apt has read no package lists"; exit 77; }
  mkdir "$tmp/dpkg"
  packages=("${PELK_BUILD_PACKAGES[@]}" "${PELK_TEST_PACKAGES[@]}")
  apt-cache show --no-all-versions "${packages[@]}" 2>/dev/null |
    awk '/^$/ {next} /^Package: / && n++ {print "Status: install ok installed\n"} {print}
      END {if (n) print "Status: install ok installed"}' >"$tmp/dpkg/status" || true
  for package in "${packages[@]}"; do
    grep -qxF "Package: $package" "$tmp/dpkg/status" || { echo "apt offers no $package"; exit 1; }
  done
  dpkg-checkbuilddeps --admindir="$tmp/dpkg" "$source/debian/control"
  ;;
deb)
  make_deb
  dpkg-deb -f "$deb" Package Version Architecture Depends
  # Pelk's version is project()'s; only the Debian revision is the
  # changelog's own.
  debian_version=$(pelk_debian_version)
  deb_field_is Package pelk
  deb_field_is Version "$PELK_VERSION-${debian_version##*-}"
  deb_field_is Architecture "$arch"
  dpkg-deb -f "$deb" Depends | grep -qE '(^|, )libsdl1\.2debian( \(>= 1\.2\.15\))?(,|$)' ||
    { echo "no dependency on libsdl1.2debian"; exit 1; }
  dpkg-deb -c "$deb" >"$tmp/contents.txt"
  for f in "${deb_files[@]}"; do
    grep -qE " \./$f\$" "$tmp/contents.txt" || { echo "not in the package: $f"; exit 1; }
  done
  # Every object of the build carries the control-flow marks of its
  # architecture that docs/releases.md names: IBT and shadow stacks on amd64,
  # BTI and pointer authentication on arm64, on Debian 12 too.
  declare -A flow_marks=([amd64]='x86 feature: IBT, SHSTK' [arm64]='AArch64 feature: BTI, PAC')
  if [ -n "${flow_marks[$arch]:-}" ]; then
    mapfile -t objects < <(find "$tmp/package/pelk-$PELK_VERSION" -path '*/obj-*' -name '*.o')
    [ ${#objects[@]} -gt 0 ] || { echo "no objects in the package's build"; exit 1; }
    for object in "${objects[@]}"; do
      readelf -n "$object" | grep -qF "${flow_marks[$arch]}" ||
        { echo "${object#"$tmp/package/"} lacks the mark ${flow_marks[$arch]}"; exit 1; }
    done
  fi
  # Lintian leaves files in the temporary directory; here they go with $tmp.
  TMPDIR=$tmp lintian --fail-on error "$deb" >"$tmp/lintian.txt" 2>&1 || { cat "$tmp/lintian.txt"; exit 1; }
  cat "$tmp/lintian.txt"
  ;;
installed)
  # dpkg installs the package into a scratch root of its own, for any
  # architecture, and the program installed starts: without a file it prints
  # its usage and ends with status 1. The root is the user's, so dpkg need
  # not run as root (not-root: it leaves the files the user's).
  make_deb
  root=$tmp/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  dpkg --root="$root" --log=/dev/null --force-architecture --force-depends --force-not-root -i "$deb" \
    >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; exit 1; }
  [ "$(dpkg-query --root="$root" -W -f '${Status} ${Architecture}' pelk)" = "install ok installed $arch" ] ||
    { echo "dpkg's record of the package:"; dpkg-query --root="$root" -s pelk; exit 1; }
  for f in "${deb_files[@]}"; do
    [ -f "$root/$f" ] || { echo "not installed: $f"; exit 1; }
  done
  status=0
  "${run[@]}" "$root/usr/bin/pelk" >"$tmp/out" 2>"$tmp/err" || status=$?
  if [ "$status" -ne 1 ] || [ -s "$tmp/out" ] || ! head -n 1 "$tmp/err" | grep -qx "Pelk v$PELK_VERSION .*" ||
    [ "$(tail -n 1 "$tmp/err")" != "usage: $root/usr/bin/pelk filename" ]; then
    echo "the installed pelk without a file: status $status"
    cat "$tmp/out" "$tmp/err"
    exit 1
  fi
  ;;
tarball)
  # The source tarball holds what git holds but debian/, under pelk-VERSION/,
  # and builds out of tree from a copy that cannot be written to, writing
  # nothing into it (root writes where the modes say no: the files' times
  # tell).
  git -C "$source" rev-parse --git-dir >/dev/null 2>&1 ||
    { echo "skipped: the tarball is made from what git holds, and $source is no git checkout"; exit 77; }
  commit_as_it_stands
  pelk_source_tarball "$tmp/pelk.tar.gz"
  tar -tzf "$tmp/pelk.tar.gz" | grep -v '/$' | sed "s|^pelk-$PELK_VERSION/||" | sort >"$tmp/listed"
  git -C "$source" ls-tree -r --name-only "$pelk_commit" | grep -v '^debian/' | sort | diff - "$tmp/listed"
  tar -C "$tmp" -xzf "$tmp/pelk.tar.gz"
  copy=$tmp/pelk-$PELK_VERSION
  chmod -R a-w "$copy"
  touch "$tmp/before"
  # The program and what is installed with it; the tests' own build is the
  # suite's, and would double this check's time.
  cmake -S "$copy" -B "$tmp/build" -DPELK_TESTS=OFF "${cross_cmake[@]}" >"$tmp/build.log" 2>&1 &&
    cmake --build "$tmp/build" -j2 >>"$tmp/build.log" 2>&1 || { tail -40 "$tmp/build.log"; exit 1; }
  [ -x "$tmp/build/pelk" ] || { echo "no pelk built"; exit 1; }
  written=$(find "$copy" -newer "$tmp/before")
  [ -z "$written" ] || { echo "the build wrote into the source:"; echo "$written"; exit 1; }
  chmod -R u+w "$copy"
  ;;
copied)
  # A checkout copied with cp -r, as into a container, whose index's stat
  # data are then those of other files: the tarball's check passes there,
  # as the .deb's do, which take the checkout as it stands the same way.
  # The checkout as it stands, with no change of its own, in a repository of
  # its own that is then copied.
  git -C "$source" rev-parse --git-dir >/dev/null 2>&1 ||
    { echo "skipped: the tarball is made from what git holds, and $source is no git checkout"; exit 77; }
  commit_as_it_stands
  git init -q "$tmp/checkout"
  git -C "$source" push -q "$tmp/checkout" "$pelk_commit:refs/heads/checked"
  git -C "$tmp/checkout" checkout -q checked
  cp -r "$tmp/checkout" "$tmp/copy"
  bash "$tmp/copy/tests/package_check.sh" "$build" tarball
  ;;
version)
  # The documents, which name the version in words, name project()'s, and
  # Debian's changelog a revision of it: FILE:LINE.
  v=${PELK_VERSION//./\\.}
  debian_version=$(pelk_debian_version)
  [ "${debian_version%-*}" = "$PELK_VERSION" ] ||
    { echo "debian/changelog's version $debian_version is not of Pelk $PELK_VERSION"; exit 1; }
  # The manual page is dated as its release in the changelog, which the
  # metainfo's releases come from.
  released=$(date -u -d "$(dpkg-parsechangelog -l "$source/docs/changelog" -S Date)" +%F)
  checks=("docs/pelk.1:^\\.TH PELK 1 $released \"Pelk $v\""
    "docs/pelk.1:the version, $v\\.$"
    "docs/pelk.1:^Pelk v$v by the Pelk developers"
    "docs/changelog:^pelk ($v) "
    "docs/README-windows.txt:^Pelk $v for Windows$"
    "$PELK_RPM_RECIPE:^Version: *$v$"
    "$PELK_RPM_RECIPE:^\\* .* - $v-1$"
    "packaging/arch/PKGBUILD:^pkgver=$v$"
    "README.md:the version, $v\\.$"
    "README.md:/pelk_${debian_version//./\\.}_amd64\\.deb$")
  for check in "${checks[@]}"; do
    grep -q -- "${check#*:}" "$source/${check%%:*}" ||
      { echo "${check%%:*} has no line that matches ${check#*:}"; exit 1; }
  done
  ;;
watch)
  # debian/watch looks for the tarball where the recipes take it from: its
  # folder and pattern, with this version, name the recipes' sources.
  read -r folder pattern < <(sed -n '2p' "$source/debian/watch")
  watched=$folder${pattern//@ANY_VERSION@/$PELK_VERSION}
  watched=${watched//@ARCHIVE_EXT@/.tar.gz}
  url=$(sed -n 's/^URL: *//p' "$source/$PELK_RPM_RECIPE")
  rpm_source=$(sed -n 's/^Source0: *//p' "$source/$PELK_RPM_RECIPE" |
    sed -e "s|%{url}|$url|" -e 's|%{name}|pelk|' -e "s|%{version}|$PELK_VERSION|")
  arch_source=$(cd "$source/packaging/arch" && bash -c '. ./PKGBUILD && echo "${source[0]}"')
  for got in "$rpm_source" "$arch_source"; do
    [ "$got" = "$watched" ] || { echo "debian/watch finds $watched, a recipe takes $got"; exit 1; }
  done
  ;;
reproducible)
  # The package built in two folders of different paths a few seconds apart
  # (a cross build's against its sysroot by two paths):
  # the same bytes, every time in it SOURCE_DATE_EPOCH's. (Debian's build
  # takes no path with a space: dpkg-buildflags puts it into the flags.) And
  # zips of one folder made in different orders, at different times and with
  # different umasks: the same bytes.
  export SOURCE_DATE_EPOCH=1700000000 TZ=UTC
  umask 022
  make_deb "$tmp/one"
  one=$deb
  # A cross build's second takes the sysroot by another path.
  if [ ${#cross_cmake[@]} -gt 0 ]; then
    ln -s "$PELK_CROSS_SYSROOT" "$tmp/sysroot"
    PELK_CROSS_SYSROOT=$tmp/sysroot
  fi
  make_deb "$tmp/other/two"
  cmp "$one" "$deb"
  ar tv "$one" >"$tmp/times.txt"
  dpkg-deb --ctrl-tarfile "$one" | tar -tv --full-time >>"$tmp/times.txt"
  dpkg-deb --fsys-tarfile "$one" | tar -tv --full-time >>"$tmp/times.txt"
  if grep -vE 'Nov 14 22:13 2023|2023-11-14 22:13:20' "$tmp/times.txt"; then
    echo "these entries of the package are not of SOURCE_DATE_EPOCH"
    exit 1
  fi

  for how in 'a b c 077' 'c b a 022'; do
    read -r first second third mask <<<"$how"
    (umask "$mask" && mkdir -p "$tmp/$mask/pelk/docs" && cd "$tmp/$mask" &&
      for name in "$first" "$second" "$third"; do echo "$name" >"pelk/$name" && echo "$name" >"pelk/docs/$name.txt"; done &&
      pelk_zip "$tmp/$mask.zip" pelk)
    sleep 1
  done
  cmp "$tmp/077.zip" "$tmp/022.zip"
  unzip -Z -T "$tmp/077.zip" | awk '/^[-d]/ {++n} /^[-d]/ && $7 != "20231114.221320" {print; bad = 1}
    END {if (n != 8) print n " entries"; exit bad || n != 8}'
  ;;
*)
  echo "unknown check: $2"
  exit 2
  ;;
esac
