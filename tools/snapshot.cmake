# pelk_snapshot: the picture Pelk shows for a file and keys, as a PNG.
find_package(PNG REQUIRED)
add_executable(pelk_snapshot ${CMAKE_CURRENT_LIST_DIR}/pelk_snapshot.cpp)
target_link_libraries(pelk_snapshot PRIVATE pelk_core pelk_platform_memory PNG::PNG)
