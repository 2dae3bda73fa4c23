# The SDL platform layer on the dummy driver, and the built program run as a
# child process.
pelk_add_gtest(platform_sdl_test SOURCES platform_sdl_test.cpp PLATFORM pelk_platform_sdl)
# The test stands in for a few SDL functions and reaches the real ones with dlsym.
target_link_libraries(platform_sdl_test PRIVATE ${CMAKE_DL_LIBS})
