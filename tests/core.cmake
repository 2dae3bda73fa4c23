pelk_add_gtest(formats_test SOURCES formats_test.cpp)
pelk_add_gtest(cache_test SOURCES cache_test.cpp)
# The same tests against the browser's page store, whose cache_* functions
# take the place of the desktop's in the link.
pelk_add_gtest(page_store_test PREFIX page_store. SOURCES cache_test.cpp ${PROJECT_SOURCE_DIR}/core/cache/page_store.cpp)
pelk_add_gtest(reserve_test SOURCES reserve_test.cpp)
if(NOT WIN32)
  pelk_add_gtest(reserve_guard_test SOURCES reserve_guard_test.cpp)
endif()
# The desktop's cache and the viewer when a page's memory cannot be had.
pelk_add_gtest(cache_failure_test SOURCES cache_failure_test.cpp support/reserve_failing.cpp)
pelk_add_gtest(draw_test SOURCES draw_test.cpp)
