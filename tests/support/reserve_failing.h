// The page buffer's memory for the tests of a failed commit: linked ahead of
// pelk_core, reserve_failing.cpp takes the place of the system's reserve.
// Its range is zeroed heap memory, and a commit fails once commits_allowed
// has run out.
#pragma once
#include <cstdint>

// Commits that succeed from now on; 0 in a program that sets nothing.
extern uint32_t commits_allowed;
