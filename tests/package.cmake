# The demo file, the installed files and the Debian package.
pelk_add_gtest(demo_test SOURCES demo_test.cpp)
target_link_libraries(demo_test PRIVATE pelk_demo)

# What cmake --install lays out, the manual page, the desktop entry, the .deb
# and what dpkg installs of it, the version the documents name, and a package
# and zips that are the same each time they are made.
foreach(check install man desktop deb installed version reproducible)
  add_test(NAME package.${check}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package_check.sh ${CMAKE_BINARY_DIR} ${check})
endforeach()
