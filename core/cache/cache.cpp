// The page cache of 64-bit desktops: the whole file's pages in one reserved
// range, so any range of the file is contiguous.
#include "core/cache/cache.h"
#include "core/cache/pages.h"
#include "core/cache/reserve.h"

namespace {

uint64_t buffer_bytes() { return uint64_t(page_count) * PAGE_SIZE; }

} // namespace

int page_memory_open()
{
    // All zero from the start, so the tail behind the file's last byte is
    // zero, and costing no memory until a page is read.
    page_buffer = memory_reserve(buffer_bytes());
    return page_buffer ? 0 : 1;
}

uint8_t* page_memory_take(uint32_t page, uint32_t gone)
{
    if (gone != NO_PAGE)
        memory_decommit(cache_page_memory(gone), PAGE_SIZE);
    uint8_t* memory = cache_page_memory(page);
    // The system could not give the page memory after all.
    return memory_commit(memory, PAGE_SIZE) ? nullptr : memory;
}

// A range across two pages is contiguous in the buffer as it is.
void page_memory_filled(uint32_t) {}

uint8_t* cache_page_memory(uint32_t page) { return page_buffer + uint64_t(page) * PAGE_SIZE; }

void page_memory_close()
{
    memory_release(page_buffer, buffer_bytes());
    page_buffer = nullptr;
}
