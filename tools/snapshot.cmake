# pelk_snapshot: the picture Pelk shows for a file and keys, as a PNG.
# The Linux tests render their expected pictures with it; there is no libpng
# for Windows to build it with.
if(WIN32)
  return()
endif()
find_package(PNG REQUIRED)
add_executable(pelk_snapshot ${CMAKE_CURRENT_LIST_DIR}/pelk_snapshot.cpp)
target_link_libraries(pelk_snapshot PRIVATE pelk_core pelk_platform_memory PNG::PNG)
