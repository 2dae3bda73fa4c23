pelk_add_gtest(cache_test SOURCES cache_test.cpp)
