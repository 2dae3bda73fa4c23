// The page buffer's memory: a range larger than the machine's RAM and swap
// can be reserved, reads as zero, and takes memory only where it is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cache/reserve.h"
#include "tests/support/address_space.h"

namespace {

constexpr uint64_t PAGE = 65536;

// A little more than the machine's RAM and swap together, in whole pages: a
// reservation that charged its whole size up front would be refused. Sized
// to the machine rather than far beyond any, since Wine keeps a byte for
// each page of a reservation; skipped under qemu-user (scripts/test-arch
// sets QEMU_LD_PREFIX, which the program sees), whose records of the pages
// take far more: 21 GB for a reservation of 1 TiB under qemu-s390x.
uint64_t more_than_memory(std::string* why_not)
{
    if (std::getenv("QEMU_LD_PREFIX")) {
        *why_not = "under qemu-user, whose records of the range's pages would take gigabytes";
        return 0;
    }
    const uint64_t memory = memory_and_swap();
    const uint64_t bytes = (memory + memory / 8 + PAGE) & ~(PAGE - 1);
    if (memory == 0 || !address_space_has_room(bytes)) {
        *why_not = "the address space has no room for more than this machine's memory and swap here";
        return 0;
    }
    return bytes;
}

TEST(reserve, MoreThanMemoryReadsZeroAndWritesWhereCommitted)
{
    std::string why_not;
    const uint64_t bytes = more_than_memory(&why_not);
    if (bytes == 0)
        GTEST_SKIP() << why_not;
    uint8_t* start = memory_reserve(bytes);
    ASSERT_NE(start, nullptr) << bytes << " bytes";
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

// Windows commits a page when it is first read: the cache reads the zeros
// behind a file's end without writing them.
TEST(reserve, PagesNeverCommittedReadZero)
{
    std::string why_not;
    const uint64_t bytes = more_than_memory(&why_not);
    if (bytes == 0)
        GTEST_SKIP() << why_not;
    uint8_t* start = memory_reserve(bytes);
    ASSERT_NE(start, nullptr) << bytes << " bytes";
    for (uint64_t offset : {uint64_t(0), PAGE + 1, bytes / 2 + 12345, bytes - 1})
        EXPECT_EQ(start[offset], 0) << offset;
    memory_release(start, bytes);
}

// Sizes that no address space of the target holds. A size cut to size_t
// would map what is left of it, a few pages or none, and hand that out as
// the whole.
const struct {
    const char* what;
    uint64_t bytes;
} too_large_cases[] = {
    {"the largest size", UINT64_MAX},
    {"a size whose guard behind it wraps to nothing", UINT64_MAX - PAGE + 1},
    {"half of 2^64", uint64_t(1) << 63},
    {"the largest size_t", SIZE_MAX},
    {"a size_t whose guard passes the end of size_t", SIZE_MAX - PAGE + 1},
    // Past size_t only where it is narrower than 64 bits: there 2^32 was cut
    // to 0, a mapping of the guard alone.
    {"one past the largest size_t", SIZE_MAX < UINT64_MAX ? uint64_t(SIZE_MAX) + 1 : UINT64_MAX},
    {"a page past that", SIZE_MAX < UINT64_MAX ? uint64_t(SIZE_MAX) + 1 + PAGE : UINT64_MAX},
};

TEST(reserve, ASizePastTheAddressSpaceIsNull)
{
    for (const auto& c : too_large_cases) {
        SCOPED_TRACE(c.what);
        uint8_t* start = memory_reserve(c.bytes);
        EXPECT_EQ(start, nullptr);
        memory_release(start, c.bytes);
    }
}

} // namespace
