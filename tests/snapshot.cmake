# pelk_snapshot takes as many keys as the in-memory platform queues, and
# fails, saying why, at one more. Its refusal comes before any frame; taking
# them all draws 65,536 frames, which under a cross build's emulator take a
# minute and more, for nothing that differs by target: there only the
# refusal is checked.
if(CMAKE_CROSSCOMPILING)
  set(snapshot_cases refused)
else()
  set(snapshot_cases taken refused)
endif()
add_test(NAME snapshot.key_limit
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/snapshot_check.sh $<TARGET_FILE:pelk_snapshot> ${snapshot_cases})
