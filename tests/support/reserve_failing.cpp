/*
 * Serves the page buffer from the heap and counts commits down, so that a test chooses which
 * commit fails.
 */
#include "tests/support/reserve_failing.h"

#include "core/cache/reserve.h"

#include <cstdlib>
#include <cstring>

uint32_t commits_allowed;

uint8_t* memory_reserve(uint64_t bytes) { return static_cast<uint8_t*>(std::calloc(size_t(bytes), 1)); }

int memory_commit(uint8_t*, size_t)
{
    if (commits_allowed == 0)
        return 1;
    --commits_allowed;
    return 0;
}

// Returns the bytes to the zeros calloc gave them.
void memory_decommit(uint8_t* start, size_t bytes) { std::memset(start, 0, bytes); }

void memory_release(uint8_t* start, uint64_t) { std::free(start); }
