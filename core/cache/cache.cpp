// The page cache of 64-bit desktops: the whole file's pages in one reserved
// range, so any range of the file is contiguous.
#include "core/cache/cache.h"
#include "core/cache/pages.h"
#include "core/cache/reserve.h"

namespace {

uint64_t buffer_bytes() { return uint64_t(page_count) * PAGE_SIZE; }

} // namespace

int cache_open()
{
    if (pages_open())
        return 1;
    // All zero from the start, so the tail behind the file's last byte is
    // zero, and costing no memory until a page is read.
    page_buffer = memory_reserve(buffer_bytes());
    return page_buffer ? 0 : pages_out_of_memory();
}

int cache_ensure_page(uint32_t page)
{
    if (page >= page_count || page_resident(page))
        return 0;
    const uint32_t gone = page_let_go(page);
    if (gone != NO_PAGE)
        memory_decommit(cache_page_memory(gone), PAGE_SIZE);
    uint8_t* destination = cache_page_memory(page);
    // The system could not give the page memory after all.
    if (memory_commit(destination, PAGE_SIZE))
        return page_memory_lost();
    page_read(page, destination);
    return 0;
}

uint8_t* cache_page_memory(uint32_t page) { return page_buffer + uint64_t(page) * PAGE_SIZE; }

void cache_close()
{
    pages_close();
    memory_release(page_buffer, buffer_bytes());
    page_buffer = nullptr;
}
