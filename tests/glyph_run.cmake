pelk_add_gtest(glyph_run_test SOURCES glyph_run_test.cpp)
