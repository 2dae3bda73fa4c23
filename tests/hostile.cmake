# Hostile files on the whole viewer, and the program run on a file it must
# leave unchanged.
pelk_add_gtest(hostile_test SOURCES hostile_test.cpp)
add_dependencies(hostile_test pelk)

# pelk_scripted: the real program playing a fixed tour of keys through SDL's
# event queue (see hostile_scripted_keys.cpp), here under valgrind memcheck on
# the dummy driver. It views its own executable: a file of a few pages that is
# always at hand. Valgrind cannot run a sanitizer build, hence the label.
add_executable(pelk_scripted ${PROJECT_SOURCE_DIR}/driver/main.cpp ${PROJECT_SOURCE_DIR}/driver/banner.cpp
               ${PROJECT_SOURCE_DIR}/${PELK_DRIVER_SYSTEM} hostile_scripted_keys.cpp)
target_link_libraries(pelk_scripted PRIVATE pelk_core pelk_platform_sdl)
target_link_options(pelk_scripted PRIVATE -Wl,--wrap=_Z13input_get_keyv)
set(valgrind valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=definite
    --errors-for-leak-kinds=definite --num-callers=30 --suppressions=${CMAKE_CURRENT_SOURCE_DIR}/valgrind/sdl.supp)
# This machine's valgrind runs only programs of its own architecture.
if(CMAKE_CROSSCOMPILING)
  set(valgrind sh -c "echo 'skipped: valgrind cannot run programs built for ${CMAKE_SYSTEM_PROCESSOR}' && exit 77" --)
endif()
add_test(NAME hostile.valgrind_tour COMMAND ${valgrind} $<TARGET_FILE:pelk_scripted> $<TARGET_FILE:pelk_scripted>)
set_tests_properties(hostile.valgrind_tour PROPERTIES
                     ENVIRONMENT SDL_VIDEODRIVER=dummy LABELS valgrind TIMEOUT 300 SKIP_RETURN_CODE 77)

# Preloaded by the sanitizer stage of scripts/test (see the source). Plain
# code: it goes into every process of the run, the shell and Xvfb among them.
if(PELK_SANITIZE)
  add_library(pelk_keep_loaded SHARED sanitizer/keep_loaded.cpp)
  target_compile_options(pelk_keep_loaded PRIVATE -fno-sanitize=all)
  target_link_options(pelk_keep_loaded PRIVATE -fno-sanitize=all)
endif()
