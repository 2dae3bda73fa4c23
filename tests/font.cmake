pelk_add_gtest(font_test SOURCES font_test.cpp)
