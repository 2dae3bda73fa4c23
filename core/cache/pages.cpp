#include "core/cache/cache.h"
#include "core/cache/pages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>

FILE* cache_file;
uint32_t file_size;
uint32_t page_count;
uint8_t* page_buffer;
uint8_t* page_bitmap;
bool cache_failed;
uint32_t cache_page_budget = PAGE_BUDGET;

namespace {

// When each page was last fetched, on a clock that ticks at every page
// fetched or read, so that no two resident pages share a time: the page of a
// range fetched first is never the oldest when its second page is read. 64
// bits never wrap, even at thousands of frames a second.
uint64_t* page_used;
uint64_t use_clock;
// The resident pages, in no order; the oldest is found by a scan, at most
// once per page read, which costs far less than the read.
uint32_t* held;
uint32_t held_count;
uint32_t held_limit;

// Closes the file and frees what pages_open allocated.
void pages_close()
{
    std::fclose(cache_file);
    cache_file = nullptr;
    std::free(page_bitmap);
    page_bitmap = nullptr;
    std::free(page_used);
    page_used = nullptr;
    std::free(held);
    held = nullptr;
}

// Closes everything pages_open opened, says "Out of memory" and returns 1.
int pages_out_of_memory()
{
    pages_close();
    std::fputs("Out of memory\n", stderr);
    return 1;
}

// Measures cache_file and allocates page_bitmap and the budget's records; on
// failure closes the file, says why and returns 1.
int pages_open()
{
    // A 64-bit position, so that a file of 5 GiB is not taken for 1 GiB.
    off_t end = -1;
    if (fseeko(cache_file, 0, SEEK_END) == 0)
        end = ftello(cache_file);
    if (end < 0)
        end = 0;
    file_size = end > off_t(FILE_SIZE_LIMIT) ? FILE_SIZE_LIMIT : uint32_t(end);
    page_count = ((file_size + (PAGE_SIZE - 1)) >> 16) + 1;
    cache_failed = false;

    // The spare page, the last, takes no slot.
    held_limit = std::min(std::max(cache_page_budget, 2u), page_count - 1);
    held_count = 0;
    use_clock = 0;

    page_bitmap = static_cast<uint8_t*>(std::calloc((page_count + 7) >> 3, 1));
    page_used = static_cast<uint64_t*>(std::calloc(page_count, sizeof *page_used));
    // One record more than needed, so that an empty file's none is not null.
    held = static_cast<uint32_t*>(std::malloc((held_limit + 1) * sizeof *held));
    return page_bitmap && page_used && held ? 0 : pages_out_of_memory();
}

// When the budget is full and the coming page takes a slot (any but the
// spare page): the page fetched least recently, no longer resident, whose
// memory the cache takes back or gives to the coming page; otherwise NO_PAGE.
uint32_t page_let_go(uint32_t coming)
{
    if (held_count < held_limit || coming + 1 == page_count)
        return NO_PAGE;
    uint32_t oldest = 0;
    for (uint32_t i = 1; i < held_count; ++i)
        if (page_used[held[i]] < page_used[held[oldest]])
            oldest = i;
    const uint32_t page = held[oldest];
    held[oldest] = held[--held_count];
    page_bitmap[page >> 3] &= uint8_t(~(1u << (page & 7)));
    return page;
}

// Reads the page's bytes below file_size into destination, zeros the rest of
// its PAGE_SIZE bytes and marks it resident, as the most recently fetched.
void page_read(uint32_t page, uint8_t* destination)
{
    const uint64_t start = uint64_t(page) * PAGE_SIZE;
    // Only the file's first file_size bytes are read, so everything behind them
    // stays zero even when the file has grown or is longer than the limit; what
    // a short read leaves unfilled (a file cut short meanwhile) is zeroed too.
    size_t wanted = 0;
    if (start < file_size)
        wanted = file_size - start < PAGE_SIZE ? size_t(file_size - start) : PAGE_SIZE;
    size_t got = 0;
    if (wanted > 0) {
        std::clearerr(cache_file);
        if (fseeko(cache_file, off_t(start), SEEK_SET) == 0)
            got = std::fread(destination, 1, wanted, cache_file);
    }
    std::memset(destination + got, 0, PAGE_SIZE - got);
    page_bitmap[page >> 3] |= uint8_t(1u << (page & 7));
    page_used[page] = ++use_clock;
    // The spare page holds no byte of the file: once read it stays, out of
    // the budget's reach.
    if (page + 1 < page_count)
        held[held_count++] = page;
}

// Memory for a page could not be had: says "Out of memory" the first time,
// sets cache_failed and returns 1.
int page_memory_lost()
{
    if (!cache_failed)
        std::fputs("Out of memory\n", stderr);
    cache_failed = true;
    return 1;
}

} // namespace

int cache_open()
{
    if (pages_open())
        return 1;
    return page_memory_open() ? pages_out_of_memory() : 0;
}

int cache_ensure_page(uint32_t page)
{
    if (page >= page_count || page_resident(page))
        return 0;
    uint8_t* memory = page_memory_take(page, page_let_go(page));
    if (!memory)
        return page_memory_lost();
    page_read(page, memory);
    page_memory_filled(page);
    return 0;
}

void cache_hold(uint64_t begin, uint64_t end)
{
    for (uint64_t page = begin >> 16; page < page_count && page << 16 < end; ++page)
        if (page_resident(uint32_t(page)))
            page_used[page] = ++use_clock;
}

const uint8_t* cache_fetch(uint32_t offset, uint32_t length)
{
    // length - 1 wraps for 0, so one test refuses both 0 and more than a
    // page. A range of at most a page that begins inside the file ends in the
    // spare page at the latest: inside the buffer and below 2^32.
    if (offset >= file_size || length - 1 >= PAGE_SIZE)
        return nullptr;
    const uint32_t first = offset >> 16, last = (offset + length - 1) >> 16;
    // Both pages are marked before either is read, so that reading one never
    // lets go of the other. The test of the bitmap here spares every frame a
    // call per page read before.
    bool held_all = true;
    for (uint32_t page = first; page <= last; ++page)
        if (page_resident(page))
            page_used[page] = ++use_clock;
        else
            held_all = false;
    if (!held_all)
        for (uint32_t page = first; page <= last; ++page)
            if (!page_resident(page) && cache_ensure_page(page))
                return nullptr;
    return cache_page_memory(offset >> 16) + (offset & (PAGE_SIZE - 1));
}

void cache_close()
{
    page_memory_close();
    pages_close();
}
