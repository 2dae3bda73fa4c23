# Installed files and the Debian package (cpack -G DEB, which needs dpkg-dev).
include(GNUInstallDirs)
# The manual page and the changelog go out compressed, as Debian wants them;
# -n leaves the name and time out, so that the package is the same each time.
foreach(doc pelk.1 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${doc}.gz
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/${doc} > ${CMAKE_BINARY_DIR}/${doc}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${doc})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/pelk.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)
install(TARGETS pelk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/pelk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/pelk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelk)

set(CPACK_PACKAGE_NAME pelk)
set(CPACK_PACKAGE_VENDOR "The Pelk developers")
set(CPACK_PACKAGE_CONTACT "The Pelk developers <pelk@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show the bytes of a file as pixel graphics")
set(CPACK_PACKAGE_DESCRIPTION "Pelk shows one file as pictures: raw rows of 1, 2, 4 or 8 bits a pixel,
or 8x8 tiles in the NES, SNES and Genesis layouts, so that pictures in a
ROM, an archive or a memory dump can be found with their offset, format
and width. It is driven from the keyboard.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY pelk)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://pelk.example.org/)
# dpkg-shlibdeps names libsdl1.2debian, which the classic SDL 1.2 package is
# and sdl12-compat's libsdl1.2-compat-shim provides: either one will do.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build's package is of its target's architecture, and its libraries
# are those of the target's, in the sysroot (see cmake/cross.cmake).
if(PELK_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PELK_DEBIAN_ARCH})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PELK_SHLIBDEPS_DIRS})
endif()
include(CPack)
