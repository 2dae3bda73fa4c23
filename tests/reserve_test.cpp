// The page buffer's memory: a range far larger than any machine's RAM can be
// reserved, reads as zero, and takes memory only where it is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/cache/reserve.h"

namespace {

constexpr uint64_t PAGE = 65536;

TEST(reserve, MoreThanMemoryReadsZeroAndWritesWhereCommitted)
{
    // 1 TiB: no test machine has that much RAM plus swap, so a reservation
    // that charged its whole size up front would be refused.
    const uint64_t bytes = uint64_t(1) << 40;
    uint8_t* start = memory_reserve(bytes);
    ASSERT_NE(start, nullptr);
    const uint64_t pages[] = {0, bytes / PAGE / 2, bytes / PAGE - 1};
    for (uint64_t page : pages) {
        SCOPED_TRACE(page);
        uint8_t* at = start + page * PAGE;
        ASSERT_EQ(memory_commit(at, PAGE), 0);
        EXPECT_EQ(at[0], 0);
        EXPECT_EQ(at[PAGE - 1], 0);
        std::memset(at, 0xA5, PAGE);
        EXPECT_EQ(at[PAGE - 1], 0xA5);
    }
    memory_release(start, bytes);
}

} // namespace
