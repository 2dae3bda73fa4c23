// The page cache over a logged in-memory file: what it measures, which pages
// it reads and when, and that it shows zeros wherever no file byte is. Built
// twice, against the buffer cache and against the page store:
// page memory is seen only through cache_fetch and cache_page_memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/cache/cache.h"
#include "tests/support/cache_room.h"
#include "tests/support/file_cookie.h"

namespace {

constexpr uint32_t PAGE = PAGE_SIZE;
// What uninitialised or stale memory might hold; no file byte is 0 or this.
constexpr uint8_t GARBAGE = 0xFF;

// 1 to 250, shifted by one on every page so that a page copied to the wrong
// place shows.
std::vector<uint8_t> file_bytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(1 + (i + i / PAGE) % 250);
    return bytes;
}

// Where the byte at offset is once its page is resident.
const uint8_t* address_of(uint32_t offset) { return cache_page_memory(offset >> 16) + offset % PAGE; }

// Byte i of the file as the cache holds it in its resident page.
uint8_t held(size_t i) { return cache_page_memory(uint32_t(i / PAGE))[i % PAGE]; }

// Fetches a range that must be found, at the address of its first byte.
void expect_found(uint32_t offset, uint32_t length)
{
    const uint8_t* got = cache_fetch(offset, length);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got, address_of(offset));
}

// The pages not read yet hold zeros, where they have memory at all: the
// buffer cache has it for every page, the page store none.
void expect_unread_pages_zero(size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i) {
        const uint8_t* page = cache_page_memory(uint32_t(i / PAGE));
        if (page && !page_resident(uint32_t(i / PAGE))) {
            ASSERT_EQ(page[i % PAGE], 0) << "byte " << i;
        }
    }
}

std::vector<uint32_t> resident_pages()
{
    std::vector<uint32_t> pages;
    for (uint32_t p = 0; p < page_count; ++p)
        if (page_resident(p))
            pages.push_back(p);
    return pages;
}

class CacheTest : public ::testing::Test {
protected:
    CookieFile file;

    // The cache owns the stream from here on and closes it.
    int open_cache()
    {
        cache_file = cookie_open(file);
        if (!cache_file)
            return 1;
        return cache_open();
    }

    int open_with(size_t size)
    {
        file.bytes = file_bytes(size);
        return open_cache();
    }

    // Pages the cache has not read may hold anything; make that visible so a
    // page read that fails to fill them cannot pass by luck. The page store
    // has no memory for them until it reads them.
    void spoil_unread_pages()
    {
        for (uint32_t p = 0; p + 2 < page_count; ++p)
            if (!page_resident(p) && cache_page_memory(p))
                std::memset(cache_page_memory(p), GARBAGE, PAGE);
    }

    // Every resident page holds the file's bytes below content_end and below
    // file_size, and zeros everywhere else.
    void expect_resident_pages(size_t content_end)
    {
        for (uint32_t p : resident_pages())
            for (size_t i = size_t(p) * PAGE; i < size_t(p + 1) * PAGE; ++i) {
                const uint8_t want = i < content_end && i < file_size ? file.bytes[i] : 0;
                if (held(i) != want) {
                    ADD_FAILURE() << "byte " << i << " of page " << p << " is " << int(held(i))
                                  << ", want " << int(want);
                    return;
                }
            }
    }

    void TearDown() override
    {
        if (cache_file)
            cache_close();
        cache_page_budget = PAGE_BUDGET;
    }
};

// Lower-case suite names, as in the other test binaries.
using cache = CacheTest;

// file size, page_count: the spare page after the file's last always exists.
struct SizeCase {
    uint32_t size;
    uint32_t pages;
};
const SizeCase size_cases[] = {{0, 1}, {1, 2}, {65536, 2}, {65537, 3}};

TEST_F(cache, OpenMeasuresAndZeroesTheTailWithoutReading)
{
    for (const SizeCase& c : size_cases) {
        SCOPED_TRACE(c.size);
        file = CookieFile{};
        ASSERT_EQ(open_with(c.size), 0);
        EXPECT_EQ(file_size, c.size);
        EXPECT_EQ(page_count, c.pages);
        EXPECT_TRUE(file.reads.empty());
        EXPECT_TRUE(resident_pages().empty());
        const size_t tail_end = size_t(c.pages) * PAGE;
        expect_unread_pages_zero(c.size, tail_end);

        // Reading the whole file fills it in and the zeros stay.
        for (uint32_t offset = 0; offset < c.size; offset += PAGE)
            expect_found(offset, PAGE);
        expect_resident_pages(c.size);
        expect_unread_pages_zero(c.size, tail_end);
        cache_close();
    }
}

// A file whose size seeking to the end reports above the limit counts as
// exactly the limit long. Nothing is read, and what memory the cache holds
// for its last two pages reads as zero.
TEST_F(cache, HugeFilesAreCutToTheLimit)
{
    if (!cache_has_room_for_largest_file())
        GTEST_SKIP() << "the cache cannot reserve a 4 GiB file's buffer here";
    const uint64_t reported[] = {0xFFEFFFFFull, 0xFFF00000ull, 0xFFF00001ull, 0x100000000ull, 0x140000000ull};
    for (uint64_t size : reported) {
        SCOPED_TRACE(size);
        file = CookieFile{};
        file.reported_size = size;
        const int result = open_cache();
        const uint32_t want_size = size > FILE_SIZE_LIMIT ? FILE_SIZE_LIMIT : uint32_t(size);
        EXPECT_EQ(file_size, want_size);
        EXPECT_EQ(page_count, 65521u);
        EXPECT_TRUE(file.reads.empty());
        ASSERT_EQ(result, 0);
        for (uint32_t i = 0; i < (page_count + 7) >> 3; ++i)
            ASSERT_EQ(page_bitmap[i], 0);
        expect_unread_pages_zero(size_t(page_count - 2) * PAGE, size_t(page_count) * PAGE);
        cache_close();
    }
}

// At the limit a range of a page still lies inside the buffer; anything
// longer is refused before a page is touched. The spare page behind the limit
// is not read even though the file goes on.
TEST_F(cache, AtTheLimitNothingPastItIsRead)
{
    if (!cache_has_room_for_largest_file())
        GTEST_SKIP() << "the cache cannot reserve a 4 GiB file's buffer here";
    file.reported_size = 0x100000000ull;
    ASSERT_EQ(open_cache(), 0);
    EXPECT_EQ(cache_fetch(0xFFEFFFFF, 0x00200000), nullptr);
    EXPECT_EQ(cache_fetch(FILE_SIZE_LIMIT - 1, PAGE + 1), nullptr);
    EXPECT_TRUE(file.reads.empty());
    EXPECT_TRUE(resident_pages().empty());

    const uint8_t* last = cache_fetch(FILE_SIZE_LIMIT - 1, PAGE);
    EXPECT_EQ(last, address_of(FILE_SIZE_LIMIT - 1));
    // The file holds no bytes there, so the read of the last page stops at once.
    ASSERT_EQ(file.reads.size(), 1u);
    EXPECT_EQ(file.reads[0].position, 0xFFEF0000u);
    EXPECT_TRUE(page_resident(65519));
    EXPECT_TRUE(page_resident(65520));
    for (uint32_t i = 1; i < PAGE; ++i)
        ASSERT_EQ(last[i], 0);
    EXPECT_EQ(cache_fetch(FILE_SIZE_LIMIT, 1), nullptr);
}

// file size; fetches made before (their reads are not counted); the fetch
// under test; its reads; the pages resident afterwards.
struct FetchCase {
    const char* what;
    uint32_t size;
    std::vector<uint32_t> earlier_pages;
    uint32_t offset;
    uint32_t length;
    bool found;
    std::vector<CookieRead> reads;
    std::vector<uint32_t> resident;
};

const FetchCase fetch_cases[] = {
    {"empty file", 0, {}, 0, 1, false, {}, {}},
    {"offset at file_size", 100, {}, 100, 1, false, {}, {}},
    {"length 0", 100, {}, 0, 0, false, {}, {}},
    {"a range past the file's end reads only what the file has", 100, {}, 50, 1000, true, {{0, 100}}, {0}},
    {"last byte with a page's length touches the spare page", 100, {}, 99, PAGE, true, {{0, 100}}, {0, 1}},
    {"a range ending on a page boundary leaves the next page", 65536, {}, 0, PAGE, true, {{0, PAGE}}, {0}},
    {"last byte touches the spare page without reading it", 70000, {}, 69999, PAGE, true, {{PAGE, 4464}}, {1, 2}},
    {"pages 3 and 4 in order", 6 * PAGE, {}, 3 * PAGE + 10, PAGE, true, {{3 * PAGE, PAGE}, {4 * PAGE, PAGE}},
     {3, 4}},
    {"pages 3 and 4 skipping 3", 6 * PAGE, {3}, 3 * PAGE + 10, PAGE, true, {{4 * PAGE, PAGE}}, {3, 4}},
    {"pages 3 and 4 skipping 4", 6 * PAGE, {4}, 3 * PAGE + 10, PAGE, true, {{3 * PAGE, PAGE}}, {3, 4}},
    // More than a page is refused wherever it starts, before any page is
    // touched: a buffer holds one spare page behind the file, no more.
    {"a page and a byte", 6 * PAGE, {}, 0, PAGE + 1, false, {}, {}},
    {"more than is left of a 1 MiB file", 16 * PAGE, {}, 0xFFFFF, 0x100000, false, {}, {}},
    {"a length past 2^32 from the last byte", 100, {}, 99, 0xFFFFFFFF, false, {}, {}},
};

TEST_F(cache, FetchReadsEachMissingPageOnceInOrder)
{
    for (const FetchCase& c : fetch_cases) {
        SCOPED_TRACE(c.what);
        file = CookieFile{};
        ASSERT_EQ(open_with(c.size), 0);
        for (uint32_t p : c.earlier_pages)
            ASSERT_NE(cache_fetch(p * PAGE, 1), nullptr);
        file.reads.clear();

        const uint8_t* got = cache_fetch(c.offset, c.length);
        EXPECT_EQ(got, c.found ? address_of(c.offset) : nullptr);
        EXPECT_EQ(file.reads, c.reads);
        EXPECT_EQ(resident_pages(), c.resident);
        expect_resident_pages(c.size);

        // The same range again, and any part of it, reads nothing more.
        file.reads.clear();
        EXPECT_EQ(cache_fetch(c.offset, c.length), got);
        if (c.found)
            cache_fetch(c.offset + c.length / 2, 1);
        EXPECT_TRUE(file.reads.empty());
        cache_close();
    }
}

TEST_F(cache, MovingThroughAFileReadsEveryPageExactlyOnce)
{
    ASSERT_EQ(open_with(5 * PAGE + 1234), 0);
    // Forward row by row, back again, and forward once more.
    for (int pass = 0; pass < 3; ++pass)
        for (uint32_t i = 0; i < file_size; i += 4096) {
            const uint32_t offset = pass == 1 ? file_size - 1 - i : i;
            expect_found(offset, 4096);
        }
    std::vector<CookieRead> want;
    for (uint32_t p = 0; p < 5; ++p)
        want.push_back({uint64_t(p) * PAGE, PAGE});
    want.push_back({5 * uint64_t(PAGE), 1234});
    EXPECT_EQ(file.reads, want);
    expect_resident_pages(file_size);
}

// A range of up to a page that spans two pages comes back as one run of the
// file's bytes, whichever of its pages was read first, and an address once
// returned keeps its bytes while neighbouring pages are read.
TEST_F(cache, ARangeAcrossTwoPagesIsContiguous)
{
    // pages read before the fetch, offset of the fetch
    const struct {
        std::vector<uint32_t> earlier_pages;
        uint32_t offset;
    } cases[] = {
        {{}, PAGE + 1}, {{}, 2 * PAGE - 1}, {{1}, 2 * PAGE - 100}, {{2}, 2 * PAGE - 100}, {{3, 1}, PAGE + 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        file = CookieFile{};
        ASSERT_EQ(open_with(4 * PAGE), 0);
        for (uint32_t p : c.earlier_pages)
            ASSERT_NE(cache_fetch(p * PAGE, 1), nullptr);
        const uint8_t* got = cache_fetch(c.offset, PAGE);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(0, std::memcmp(got, file.bytes.data() + c.offset, PAGE));
        for (uint32_t offset = 0; offset < file_size; offset += PAGE)
            cache_fetch(offset, PAGE);
        EXPECT_EQ(cache_fetch(c.offset, PAGE), got);
        EXPECT_EQ(0, std::memcmp(got, file.bytes.data() + c.offset, PAGE));
        cache_close();
    }
}

// Past the budget, the page fetched least recently goes and is read again
// when it is fetched again; the two pages of one range never push each other
// out, and the spare page behind the file takes no slot. Each case fetches
// ranges (offset, length) in a file of 6 pages unless it says otherwise.
struct BudgetCase {
    const char* what;
    uint32_t budget;
    std::vector<std::pair<uint32_t, uint32_t>> fetches;
    std::vector<uint32_t> pages_read; // in order
    std::vector<uint32_t> resident;
    uint32_t file_pages = 6;
};
const BudgetCase budget_cases[] = {
    {"within the budget nothing goes", 3, {{0, 1}, {PAGE, 1}, {2 * PAGE, 1}, {0, 1}}, {0, 1, 2}, {0, 1, 2}},
    {"the oldest goes", 3, {{0, 1}, {PAGE, 1}, {2 * PAGE, 1}, {3 * PAGE, 1}, {0, 1}}, {0, 1, 2, 3, 0}, {0, 2, 3}},
    {"a fetch makes a page young again", 3, {{0, 1}, {PAGE, 1}, {0, 1}, {2 * PAGE, 1}, {3 * PAGE, 1}},
     {0, 1, 2, 3}, {0, 2, 3}},
    {"a range over two pages keeps both", 2, {{0, 1}, {PAGE, 1}, {PAGE - 5, 10}}, {0, 1}, {0, 1}},
    {"a range over two pages read into a full budget", 2, {{0, 1}, {PAGE, 1}, {3 * PAGE - 5, 10}}, {0, 1, 2, 3},
     {2, 3}},
    {"reading a range's first page keeps its second", 2, {{PAGE + 10, 1}, {5 * PAGE, 1}, {PAGE - 5, 10}},
     {1, 5, 0}, {0, 1}},
    {"a budget below 2 holds a range all the same", 1, {{0, 1}, {PAGE - 5, 10}, {3 * PAGE - 5, 10}}, {0, 1, 2, 3},
     {2, 3}},
    {"forward and back through the file", 2,
     {{0, PAGE}, {PAGE, PAGE}, {2 * PAGE, PAGE}, {PAGE, PAGE}, {0, PAGE}},
     {0, 1, 2, 0}, {0, 1}},
    {"a file of the budget's size is read once, the spare page aside", 2,
     {{2 * PAGE - 1, PAGE}, {0, PAGE}, {PAGE, PAGE}, {2 * PAGE - 1, PAGE}, {0, 1}}, {1, 0}, {0, 1, 2}, 2},
    // The last page goes while the spare page stays, and comes back in the
    // memory of page 0, whose copy of page 1 must not show past the end.
    {"the last page read again into the spare page", 2,
     {{3 * PAGE - 1, PAGE}, {0, PAGE}, {PAGE, PAGE}, {3 * PAGE - 1, PAGE}}, {2, 0, 1, 2}, {1, 2, 3}, 3},
};

TEST_F(cache, PastTheBudgetTheLeastRecentlyFetchedPageGoes)
{
    for (const BudgetCase& c : budget_cases) {
        SCOPED_TRACE(c.what);
        file = CookieFile{};
        cache_page_budget = c.budget;
        ASSERT_EQ(open_with(size_t(c.file_pages) * PAGE), 0);
        for (const auto& [offset, length] : c.fetches) {
            const uint8_t* got = cache_fetch(offset, length);
            ASSERT_NE(got, nullptr);
            // The file's bytes, then the zeros behind its end.
            const uint32_t inside = std::min(length, file_size - offset);
            ASSERT_EQ(0, std::memcmp(got, file.bytes.data() + offset, inside));
            for (uint32_t i = inside; i < length; ++i)
                ASSERT_EQ(got[i], 0);
        }
        std::vector<CookieRead> want;
        for (uint32_t p : c.pages_read)
            want.push_back({uint64_t(p) * PAGE, PAGE});
        EXPECT_EQ(file.reads, want);
        EXPECT_EQ(resident_pages(), c.resident);
        expect_resident_pages(file_size);
        // A page let go costs no memory and reads as zero where its memory
        // stays reserved.
        expect_unread_pages_zero(0, size_t(page_count) * PAGE);
        cache_close();
    }
}

// A page read again holds the file's bytes as they are then.
TEST_F(cache, APageReadAgainHoldsTheFileAsItIsNow)
{
    cache_page_budget = 2;
    ASSERT_EQ(open_with(4 * PAGE), 0);
    ASSERT_NE(cache_fetch(0, 1), nullptr);
    file.bytes[5] = 251;
    ASSERT_NE(cache_fetch(PAGE, 1), nullptr);
    EXPECT_NE(*cache_fetch(5, 1), 251) << "within the budget the page is not read again";
    ASSERT_NE(cache_fetch(2 * PAGE, 1), nullptr);
    ASSERT_NE(cache_fetch(3 * PAGE, 1), nullptr);
    EXPECT_EQ(*cache_fetch(5, 1), 251);
}

// Bytes the file delivers before its reads fail.
struct FailingReadCase {
    const char* what;
    int64_t budget;
};
const FailingReadCase failing_read_cases[] = {
    {"every read fails", 0},
    {"short read in page 0", 1000},
    {"short read in page 1", PAGE + 500},
};

// A read that delivers less leaves zeros, never stale bytes, and its page is
// not read again.
TEST_F(cache, FailedOrShortReadsLeaveZeros)
{
    for (const FailingReadCase& c : failing_read_cases) {
        SCOPED_TRACE(c.what);
        file = CookieFile{};
        ASSERT_EQ(open_with(3 * PAGE), 0);
        spoil_unread_pages();
        file.read_budget = c.budget;
        expect_found(1, PAGE);
        EXPECT_EQ((std::vector<uint32_t>{0, 1}), resident_pages());
        expect_resident_pages(size_t(c.budget));

        const size_t reads = file.reads.size();
        file.read_budget = -1;
        cache_fetch(1, PAGE);
        EXPECT_EQ(file.reads.size(), reads);
        expect_resident_pages(size_t(c.budget));

        // The failure does not spoil the reads of other pages.
        expect_found(2 * PAGE, 1);
        EXPECT_EQ(0, std::memcmp(address_of(2 * PAGE), file.bytes.data() + 2 * PAGE, PAGE));
        cache_close();
    }
}

// The file shrinks after it was measured: a read at its new end delivers
// nothing, and later reads before that end still work.
TEST_F(cache, AShrunkenFileShowsZerosPastItsNewEnd)
{
    ASSERT_EQ(open_with(3 * PAGE + 100), 0);
    spoil_unread_pages();
    const size_t new_end = PAGE + 300;
    file.bytes.resize(new_end);

    ASSERT_NE(cache_fetch(2 * PAGE, 1), nullptr);
    ASSERT_NE(cache_fetch(0, 1), nullptr);
    ASSERT_NE(cache_fetch(PAGE, 1), nullptr);
    ASSERT_NE(cache_fetch(3 * PAGE, 100), nullptr);
    EXPECT_EQ(file_size, 3 * PAGE + 100);
    expect_resident_pages(new_end);

    const size_t reads = file.reads.size();
    for (uint32_t offset = 0; offset < file_size; offset += PAGE)
        cache_fetch(offset, PAGE);
    EXPECT_EQ(file.reads.size(), reads);
}

// A file that grows after it was measured: the cache asks only for the bytes
// it measured, so what follows them stays zero, in the spare page too.
TEST_F(cache, AGrownFileIsReadOnlyUpToItsMeasuredSize)
{
    ASSERT_EQ(open_with(100), 0);
    file.bytes.resize(2 * PAGE + 1000, 0x77);
    expect_found(0, PAGE);
    cache_ensure_page(1);
    EXPECT_EQ(file.reads, (std::vector<CookieRead>{{0, 100}}));
    EXPECT_EQ(resident_pages(), (std::vector<uint32_t>{0, 1}));
    expect_resident_pages(100);
}

TEST_F(cache, CloseReleasesEverythingAndAReopenStartsAfresh)
{
    ASSERT_EQ(open_with(1000), 0);
    ASSERT_NE(cache_fetch(0, 10), nullptr);
    cache_close();
    EXPECT_TRUE(file.closed);
    EXPECT_EQ(cache_file, nullptr);
    EXPECT_EQ(page_buffer, nullptr);
    EXPECT_EQ(page_bitmap, nullptr);

    CookieFile second;
    second.bytes = file_bytes(PAGE + 1);
    cache_file = cookie_open(second);
    ASSERT_EQ(cache_open(), 0);
    EXPECT_EQ(file_size, PAGE + 1);
    EXPECT_TRUE(resident_pages().empty());
    ASSERT_NE(cache_fetch(0, 10), nullptr);
    EXPECT_EQ(second.reads, (std::vector<CookieRead>{{0, PAGE}}));
    cache_close();
    EXPECT_TRUE(second.closed);
}

} // namespace
