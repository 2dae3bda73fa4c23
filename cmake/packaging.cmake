# The Debian package (cpack -G DEB, which needs dpkg-dev) of what
# cmake/install.cmake installs, with what Debian wants besides: the manual
# page and the changelog compressed, and the copyright file.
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
set(CPACK_PELK_COPYRIGHT ${PROJECT_SOURCE_DIR}/docs/copyright)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb-staging.cmake)
include(CPack)
