# The demo file, the installed files and the Debian package.
pelk_add_gtest(demo_test SOURCES demo_test.cpp)
target_link_libraries(demo_test PRIVATE pelk_demo)

# What cmake --install lays out, the manual page, the desktop entry, the
# icons, the AppStream metainfo and its releases, the catalogue a software
# centre makes of it, the RPM's list of files, that scripts/test installs the
# .deb's build dependencies, the .deb built through debian/ and what dpkg
# installs of it, the source tarball and its build out of tree (also from a
# checkout copied with cp -r), the version the documents and recipes name,
# that debian/watch looks where the recipes take the tarball from, and a
# package and zips that are the same each time they are made. A check whose
# tool is missing is skipped, and so are those of the tarball and the .deb
# outside a git checkout, whose files they are made of.
foreach(check install man desktop icons metainfo releases compose recipes builddeps deb installed tarball copied version watch reproducible)
  add_test(NAME package.${check}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package_check.sh ${CMAKE_BINARY_DIR} ${check})
  set_tests_properties(package.${check} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
# Made from the checkout's sources alone, the same whatever this build is:
# labelled sources, which scripts/test runs in the main suite only.
set_property(TEST package.builddeps package.deb package.installed package.tarball package.copied package.reproducible
  APPEND PROPERTY LABELS sources)
# The longest of them (half a minute or more on 2 cores) start early, so that
# the other tests run beside them.
set_tests_properties(package.tarball package.copied package.reproducible PROPERTIES COST 100)
