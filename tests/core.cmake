pelk_add_gtest(formats_test SOURCES formats_test.cpp)
pelk_add_gtest(cache_test SOURCES cache_test.cpp)
pelk_add_gtest(reserve_test SOURCES reserve_test.cpp)
pelk_add_gtest(draw_test SOURCES draw_test.cpp)
