# The wine of the Windows stage (scripts/lib/wine-run.sh) against a stand-in
# wine: the runs it makes once more and those it does not, and what a run that
# CTest kills keeps. Scripts of the checkout alone, the same whatever the
# build (label sources).
foreach(check retries killed)
  add_test(NAME wine_wrapper.${check}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_wrapper_check.sh ${PROJECT_SOURCE_DIR} ${check})
  set_tests_properties(wine_wrapper.${check} PROPERTIES LABELS sources)
endforeach()
