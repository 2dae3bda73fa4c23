# pelk_snapshot takes as many keys as the in-memory platform queues, and
# fails, saying why, at one more.
add_test(NAME snapshot.key_limit COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/snapshot_check.sh $<TARGET_FILE:pelk_snapshot>)
