# Writes the page's files into DIR from the link's pelk.js and pelk.wasm there
# and the page's sources in SOURCE: the build's name is Pelk's VERSION and a
# hash of them all, so that it changes whenever one does. pelk.js, pelk.wasm
# and the page's script carry the hash in their names and name each other by
# it, so that a page only ever runs one build's files together; index.html,
# the service worker (whose cache is named after the build), the manifest and
# the icons keep their names. page-files lists the files a release ships. The
# manifest's file handlers accept the types and extensions of ROM_TYPES
# (data/rom-types: TYPE EXTENSION... a line, # comments).
# Usage: cmake -DDIR=... -DSOURCE=... -DVERSION=... -DROM_TYPES=... -P page.cmake
set(icons pelk-icon.svg pelk-icon.png pelk-icon-192.png pelk-icon-512.png pelk-icon-maskable.png)
list(TRANSFORM icons PREPEND ${DIR}/ OUTPUT_VARIABLE icon_files)
set(sums "")
foreach(file IN ITEMS ${DIR}/pelk.js ${DIR}/pelk.wasm ${icon_files}
                      ${SOURCE}/index.html ${SOURCE}/page.js
                      ${SOURCE}/pelk.webmanifest ${SOURCE}/service-worker.js ${ROM_TYPES})
  file(SHA256 "${file}" sum)
  string(APPEND sums "${sum}\n")
endforeach()
string(SHA256 hash "${sums}")
string(SUBSTRING "${hash}" 0 16 hash)
set(PELK_BUILD "pelk-${VERSION}-${hash}")

# An earlier build's files go.
file(GLOB earlier ${DIR}/pelk-*.js ${DIR}/pelk-*.wasm ${DIR}/page-*.js)
if(earlier)
  file(REMOVE ${earlier})
endif()
set(PELK_JS pelk-${hash}.js)
set(PELK_WASM pelk-${hash}.wasm)
set(PELK_PAGE page-${hash}.js)
file(COPY_FILE ${DIR}/pelk.js ${DIR}/${PELK_JS})
file(COPY_FILE ${DIR}/pelk.wasm ${DIR}/${PELK_WASM})
configure_file(${SOURCE}/page.js ${DIR}/${PELK_PAGE} @ONLY)
configure_file(${SOURCE}/index.html ${DIR}/index.html @ONLY)

# "TYPE": [".EXTENSION", ...], a member of file_handlers' accept for each type.
file(STRINGS ${ROM_TYPES} types REGEX "^[^#]")
set(accept "")
foreach(line IN LISTS types)
  string(REGEX MATCHALL "[^ \t]+" words "${line}")
  list(POP_FRONT words type)
  list(TRANSFORM words REPLACE "(.+)" "\"\\1\"")
  list(JOIN words ", " extensions)
  list(APPEND accept "\"${type}\": [${extensions}]")
endforeach()
list(JOIN accept ",\n    " PELK_FILE_TYPES)
configure_file(${SOURCE}/pelk.webmanifest ${DIR}/pelk.webmanifest @ONLY)

set(files index.html ${PELK_PAGE} ${PELK_JS} ${PELK_WASM} pelk.webmanifest ${icons})
list(TRANSFORM files REPLACE "(.+)" "\"\\1\"" OUTPUT_VARIABLE quoted)
list(JOIN quoted ", " PELK_FILES)
configure_file(${SOURCE}/service-worker.js ${DIR}/service-worker.js @ONLY)
list(APPEND files service-worker.js)
list(JOIN files "\n" lines)
file(WRITE ${DIR}/page-files "${lines}\n")
