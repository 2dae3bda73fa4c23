# The documents stay true: their links, the scripts they name and the script
# behind each figure; and that these checks catch such faults.
foreach(check links scripts figures catches)
  add_test(NAME docs.${check}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/docs_check.sh ${PROJECT_SOURCE_DIR} ${check})
  # The checkout's own files, the same whatever the build (label sources).
  set_tests_properties(docs.${check} PROPERTIES LABELS "buildd;sources")
endforeach()
