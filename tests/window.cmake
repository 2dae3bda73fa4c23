# Tests of the real window: each script starts its own Xvfb and drives the pelk
# binary with xdotool.
find_package(X11 REQUIRED)
add_executable(pelk_wm_delete ${CMAKE_CURRENT_LIST_DIR}/window/wm_delete.cpp)
target_link_libraries(pelk_wm_delete PRIVATE X11::X11)
# Sets WM_STATE as a window manager would, for the tests under Wine.
add_executable(pelk_wm_state ${CMAKE_CURRENT_LIST_DIR}/window/wm_state.cpp)
target_link_libraries(pelk_wm_state PRIVATE X11::X11)

set(window_tests ${CMAKE_CURRENT_LIST_DIR}/window)
foreach(how escape close)
  add_test(NAME window.quit_${how}
           COMMAND bash ${window_tests}/quit.sh $<TARGET_FILE:pelk> $<TARGET_FILE:pelk_wm_delete> ${how})
endforeach()
add_test(NAME window.block_device
         COMMAND bash ${window_tests}/block_device.sh $<TARGET_FILE:pelk> $<TARGET_FILE:pelk_snapshot>)
# Whether the program's cache can open the 5 GiB file of window.frames.
add_executable(pelk_cache_room support/cache_room_main.cpp)
target_link_libraries(pelk_cache_room PRIVATE pelk_core pelk_test_support)
add_test(NAME window.frames
         COMMAND bash ${window_tests}/frames.sh $<TARGET_FILE:pelk> $<TARGET_FILE:pelk_snapshot>
                 $<TARGET_FILE:pelk_cache_room>)
# A look through a whole 4 GiB file and back, Pelk in a memory cgroup, its
# window checked after every key; labelled long, for scripts/test runs it
# once, in the main suite: under ASan it takes ten minutes, and it tests the
# page cache, which the other SDL 1.2 does not change.
find_package(PNG REQUIRED)
add_executable(pelk_window_shows ${CMAKE_CURRENT_LIST_DIR}/window/window_shows.cpp)
target_link_libraries(pelk_window_shows PRIVATE X11::X11 PNG::PNG)
add_test(NAME window.look COMMAND bash ${window_tests}/look.sh $<TARGET_FILE:pelk> $<TARGET_FILE:pelk_snapshot>
                                  $<TARGET_FILE:pelk_window_shows>)
# It starts first (COST), so that the other tests run beside it, not after it.
set_tests_properties(window.look PROPERTIES ENVIRONMENT SDL_VIDEODRIVER=x11 LABELS long TIMEOUT 600 SKIP_RETURN_CODE 77
                     COST 1000)
# The window's icon and class, as the desktop entry names it.
add_executable(pelk_window_icon ${CMAKE_CURRENT_LIST_DIR}/window/window_icon.cpp)
target_link_libraries(pelk_window_icon PRIVATE X11::X11 PNG::PNG)
foreach(how icon class user_class)
  add_test(NAME window.desktop_${how}
           COMMAND bash ${window_tests}/desktop.sh $<TARGET_FILE:pelk> $<TARGET_FILE:pelk_window_icon>
                   ${icon_tool} ${CMAKE_BINARY_DIR}/${PELK_APP_ID}.desktop ${how})
endforeach()
foreach(how default user_opengl)
  add_test(NAME window.renderer_${how} COMMAND bash ${window_tests}/renderer.sh $<TARGET_FILE:pelk> ${how})
endforeach()
set_tests_properties(window.quit_escape window.quit_close window.block_device window.frames window.renderer_default
                     window.renderer_user_opengl window.desktop_icon window.desktop_class window.desktop_user_class
                     PROPERTIES ENVIRONMENT SDL_VIDEODRIVER=x11 TIMEOUT 240 SKIP_RETURN_CODE 77)
