# scripts/fuzz's rules for an input past libFuzzer's timeout (scripts/lib/fuzz.sh)
# against a toy target that the check builds with clang++, skipped where it
# cannot. Scripts of the checkout alone, the same whatever the build (label
# sources).
add_test(NAME fuzz_stage.rules COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_stage_check.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(fuzz_stage.rules PROPERTIES LABELS sources SKIP_RETURN_CODE 77)
