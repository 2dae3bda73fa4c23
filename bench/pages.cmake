# pelk_bench_pages: how many pages one run can hold, with the cache and the
# SDL library of the viewer's build (scripts/bench-pages builds it for i386
# and the browser). Built only when asked for by name. In the browser, node
# runs it with the page's memory limits and the file on the machine's own
# file system; its WebAssembly is inside the JavaScript, for the loader of
# Debian 12's Emscripten cannot read a .wasm beside it under node 18 and later.
add_executable(pelk_bench_pages EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/pages.cpp)
target_link_libraries(pelk_bench_pages PRIVATE pelk_core pelk_platform_sdl)
if(EMSCRIPTEN)
  target_link_options(pelk_bench_pages PRIVATE -sALLOW_MEMORY_GROWTH -sMAXIMUM_MEMORY=2GB
    -sNODERAWFS -sENVIRONMENT=node -sSINGLE_FILE)
endif()
