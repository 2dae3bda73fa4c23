pelk_add_gtest(formats_test SOURCES formats_test.cpp)
# The cache tests against each cache, whatever the build's own is: the
# memory functions of the cache given here (page_memory_* and
# cache_page_memory) take the place of pelk_core's in the link.
set(pelk_system_reserve ${PROJECT_SOURCE_DIR}/${PELK_RESERVE})
pelk_add_gtest(cache_test SOURCES cache_test.cpp ${pelk_buffer_cache} ${pelk_system_reserve})
pelk_add_gtest(page_store_test PREFIX page_store. SOURCES cache_test.cpp ${PROJECT_SOURCE_DIR}/core/cache/page_store.cpp)
pelk_add_gtest(reserve_test SOURCES reserve_test.cpp ${pelk_buffer_cache} ${pelk_system_reserve})
if(NOT WIN32)
  pelk_add_gtest(reserve_guard_test SOURCES reserve_guard_test.cpp ${pelk_system_reserve})
endif()
# The buffer cache and the viewer when a page's memory cannot be had.
pelk_add_gtest(cache_failure_test SOURCES cache_failure_test.cpp ${pelk_buffer_cache} support/reserve_failing.cpp)
pelk_add_gtest(draw_test SOURCES draw_test.cpp)
