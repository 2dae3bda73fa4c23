# Hostile files on the whole viewer, and the program run on a file it must
# leave unchanged.
pelk_add_gtest(hostile_test SOURCES hostile_test.cpp)
add_dependencies(hostile_test pelk)
