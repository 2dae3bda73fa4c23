# The icon tool (tools/icon.cpp), which draws Pelk's icons from its font at
# build time and so runs on the build machine: a cross build has it built by
# that machine's compiler. Sets icon_tool, its command, and icon_depends, what
# a command that runs it depends on.
if(CMAKE_CROSSCOMPILING)
  find_program(PELK_BUILD_CXX NAMES c++ g++ clang++ DOC "The build machine's C++ compiler, for the icon tool")
  if(NOT PELK_BUILD_CXX)
    message(FATAL_ERROR "No C++ compiler for the build machine (c++, g++ or clang++) to build the icon tool")
  endif()
  set(icon_sources tools/icon.cpp core/render/icon.cpp core/render/font.cpp platform/sdl/palette.cpp)
  set(icon_tool ${CMAKE_BINARY_DIR}/pelk_icon_for_build)
  add_custom_command(OUTPUT ${icon_tool}
    COMMAND ${PELK_BUILD_CXX} -std=c++20 -O2 -I${PROJECT_SOURCE_DIR} ${icon_sources} -o ${icon_tool}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DEPENDS ${icon_sources} VERBATIM)
  set(icon_depends ${icon_tool})
else()
  add_executable(pelk_icon tools/icon.cpp)
  target_link_libraries(pelk_icon PRIVATE pelk_core pelk_surface)
  set(icon_tool $<TARGET_FILE:pelk_icon>)
  set(icon_depends pelk_icon)
endif()
