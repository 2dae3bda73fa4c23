# What cmake --install lays out below any prefix and into any DESTDIR: the
# program, its manual page, the desktop entry, the icons and the AppStream
# metainfo, these three named after Pelk's AppStream id, and the documents.
# Distributions compress the manual page and the changelog themselves.
include(GNUInstallDirs)
# The project's home, pelk.example.org, reversed: the id software centres,
# icon themes and desktop entries know Pelk by.
set(PELK_APP_ID org.example.pelk)
set(PELK_ICON_SIZES 16 32 48 64 128 256 512)

# The icons are drawn from Pelk's font by a tool that runs on the build
# machine: a cross build has it built by that machine's compiler.
if(CMAKE_CROSSCOMPILING)
  find_program(PELK_BUILD_CXX NAMES c++ g++ clang++ DOC "The build machine's C++ compiler, for the icon tool")
  if(NOT PELK_BUILD_CXX)
    message(FATAL_ERROR "No C++ compiler for the build machine (c++, g++ or clang++) to build the icon tool")
  endif()
  set(icon_sources tools/icon.cpp core/render/font.cpp platform/sdl/palette.cpp)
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
set(icons ${CMAKE_BINARY_DIR}/icons)
set(icon_arguments ${icons}/scalable/${PELK_APP_ID}.svg)
set(icon_outputs ${icon_arguments})
foreach(size IN LISTS PELK_ICON_SIZES)
  list(APPEND icon_arguments ${icons}/${size}/${PELK_APP_ID}.png ${size})
  list(APPEND icon_outputs ${icons}/${size}/${PELK_APP_ID}.png)
endforeach()
list(TRANSFORM PELK_ICON_SIZES PREPEND ${icons}/ OUTPUT_VARIABLE icon_folders)
add_custom_command(OUTPUT ${icon_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icons}/scalable ${icon_folders}
  COMMAND ${icon_tool} ${icon_arguments}
  DEPENDS ${icon_depends} VERBATIM)

# The metainfo, its releases those of docs/changelog.
set(metainfo ${CMAKE_BINARY_DIR}/${PELK_APP_ID}.metainfo.xml)
add_custom_command(OUTPUT ${metainfo}
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${PROJECT_SOURCE_DIR}/data/${PELK_APP_ID}.metainfo.xml.in
          -DCHANGELOG=${PROJECT_SOURCE_DIR}/docs/changelog -DOUTPUT=${metainfo}
          -P ${PROJECT_SOURCE_DIR}/cmake/metainfo.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/data/${PELK_APP_ID}.metainfo.xml.in ${PROJECT_SOURCE_DIR}/docs/changelog
          ${PROJECT_SOURCE_DIR}/cmake/metainfo.cmake
  VERBATIM)
add_custom_target(pelk_data ALL DEPENDS ${icon_outputs} ${metainfo})

install(TARGETS pelk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/pelk.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/${PELK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${icons}/scalable/${PELK_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS PELK_ICON_SIZES)
  install(FILES ${icons}/${size}/${PELK_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES LICENSE README.md docs/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
