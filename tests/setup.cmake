# What a user runs first: scripts/run, also without apt, and a build of the
# viewer alone.
foreach(check run_names_files_from_where_it_is_run run_without_apt_names_what_is_missing viewer_needs_only_sdl)
  add_test(NAME setup.${check}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/setup_check.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${check})
endforeach()
set_tests_properties(setup.run_names_files_from_where_it_is_run PROPERTIES ENVIRONMENT SDL_VIDEODRIVER=dummy
                     SKIP_RETURN_CODE 77)
