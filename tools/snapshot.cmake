# pelk_snapshot: the picture Pelk shows for a file and keys, as a PNG. The
# window tests need it; elsewhere it is built where libpng is found, for the
# viewer itself needs no more than SDL 1.2.
if(PELK_TESTS)
  find_package(PNG REQUIRED)
else()
  find_package(PNG)
endif()
if(PNG_FOUND)
  add_executable(pelk_snapshot ${CMAKE_CURRENT_LIST_DIR}/pelk_snapshot.cpp)
  target_link_libraries(pelk_snapshot PRIVATE pelk_core pelk_platform_memory PNG::PNG)
endif()
