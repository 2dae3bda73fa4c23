# make_demo and the demo file that every build writes: pictures in several
# formats for a first look (scripts/run opens it when given no file). A
# cross build runs make_demo under its emulator, and writes no demo file
# without one (as a Debian cross-build of the package has none): nothing
# installs it.
add_library(pelk_demo STATIC ${CMAKE_CURRENT_LIST_DIR}/demo.cpp)
target_link_libraries(pelk_demo PUBLIC pelk_core)
add_executable(make_demo ${CMAKE_CURRENT_LIST_DIR}/make_demo.cpp)
target_link_libraries(make_demo PRIVATE pelk_demo)
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/demo.bin
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:make_demo> ${CMAKE_BINARY_DIR}/demo.bin
    DEPENDS make_demo
    COMMENT "Writing the demo file demo.bin")
  add_custom_target(demo_file ALL DEPENDS ${CMAKE_BINARY_DIR}/demo.bin)
endif()
