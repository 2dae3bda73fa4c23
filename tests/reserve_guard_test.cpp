// Linux's page buffer ends in a guard: a read past the reserved range faults
// rather than reading another mapping, so the sanitizer and fuzz builds see
// any view that reads past the buffer.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/cache/reserve.h"

namespace {

TEST(reserve, AReadPastTheRangeFaults)
{
    // A small range like an empty file's, and one of many pages.
    for (const uint64_t bytes : {uint64_t(65536), uint64_t(17) << 16}) {
        SCOPED_TRACE(bytes);
        uint8_t* start = memory_reserve(bytes);
        ASSERT_NE(start, nullptr);
        volatile const uint8_t* end = start + bytes;
        EXPECT_EQ(end[-1], 0);
        EXPECT_DEATH(static_cast<void>(end[0]), "");
        EXPECT_DEATH(static_cast<void>(end[65535]), "");
        memory_release(start, bytes);
    }
}

} // namespace
