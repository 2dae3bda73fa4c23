# What cmake --install lays out below any prefix and into any DESTDIR: the
# program, its manual page, the desktop entry, the icons and the AppStream
# metainfo, these three named after Pelk's AppStream id, and the documents.
# Distributions compress the manual page and the changelog themselves.
include(GNUInstallDirs)
set(PELK_ICON_SIZES 16 32 48 64 128 256 512)

# The icons, drawn at build time by the icon tool.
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

# The desktop entry: the window's class, and the file types of data/rom-types
# (TYPE EXTENSION... a line, # comments), which the page's manifest takes too.
set(rom_types ${PROJECT_SOURCE_DIR}/data/rom-types)
file(STRINGS ${rom_types} PELK_MIME_TYPES REGEX "^[^#]")
list(TRANSFORM PELK_MIME_TYPES REPLACE "[ \t].*" "")
list(JOIN PELK_MIME_TYPES ";" PELK_MIME_TYPES)
set(desktop_entry ${CMAKE_BINARY_DIR}/${PELK_APP_ID}.desktop)
configure_file(data/${PELK_APP_ID}.desktop.in ${desktop_entry} @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rom_types})

install(TARGETS pelk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/pelk.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${icons}/scalable/${PELK_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS PELK_ICON_SIZES)
  install(FILES ${icons}/${size}/${PELK_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES LICENSE README.md docs/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
