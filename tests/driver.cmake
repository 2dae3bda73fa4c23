# The SDL platform layer on the dummy driver, and the built program run as a
# child process.
pelk_add_gtest(platform_sdl_test SOURCES platform_sdl_test.cpp PLATFORM pelk_platform_sdl)
# The test stands in for a few SDL functions and reaches the real ones with dlsym.
target_link_libraries(platform_sdl_test PRIVATE ${CMAKE_DL_LIBS})

# The program as a child process; the probe tells what argument count the
# kernel gives a program started without any arguments.
add_executable(pelk_driver_argc_probe support/driver_argc_probe.cpp)
pelk_add_gtest(driver_test SOURCES driver_test.cpp)
add_dependencies(driver_test pelk pelk_driver_argc_probe pelk_out_of_memory)
target_compile_definitions(driver_test PRIVATE PELK_ARGC_PROBE="$<TARGET_FILE:pelk_driver_argc_probe>"
  PELK_OUT_OF_MEMORY="$<TARGET_FILE:pelk_out_of_memory>")
