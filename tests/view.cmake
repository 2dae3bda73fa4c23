pelk_add_gtest(views_test SOURCES views_test.cpp)
