# Writes DIR/service-worker.js from TEMPLATE for the page's files in DIR
# (FILES, separated by commas): the build's name is Pelk's VERSION and a hash
# of the files' names and contents, so that it changes whenever one does.
# Usage: cmake -DDIR=... -DTEMPLATE=... -DVERSION=... -DFILES=a,b -P service_worker.cmake
string(REPLACE "," ";" files "${FILES}")
set(sums "")
set(PELK_FILES "")
foreach(file IN LISTS files)
  file(SHA256 "${DIR}/${file}" sum)
  string(APPEND sums "${file} ${sum}\n")
  string(APPEND PELK_FILES "\"${file}\", ")
endforeach()
string(REGEX REPLACE ", $" "" PELK_FILES "${PELK_FILES}")
string(SHA256 hash "${sums}")
string(SUBSTRING "${hash}" 0 16 hash)
set(PELK_BUILD "pelk-${VERSION}-${hash}")
configure_file("${TEMPLATE}" "${DIR}/service-worker.js" @ONLY)
