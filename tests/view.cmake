pelk_add_gtest(views_test SOURCES views_test.cpp)
pelk_add_gtest(chrome_test SOURCES chrome_test.cpp)
pelk_add_gtest(viewer_test SOURCES viewer_test.cpp)
