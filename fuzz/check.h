// A check of a fuzz target: when it fails, it says which and aborts, so that
// libFuzzer saves the input as a crash.
#pragma once
#include <cstdio>
#include <cstdlib>

inline void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}
