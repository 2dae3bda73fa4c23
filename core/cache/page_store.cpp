// The page cache of 32-bit targets, the browser's among them: only the pages
// held take memory, so that any file up to the size limit opens at once in a
// 32-bit address space, and memory grows with what has been shown up to the
// budget. Each page held has a slot of two pages: its own bytes, then a copy
// of the next page, filled when either of the two is read. So a range of up
// to PAGE_SIZE bytes from any offset is contiguous in the slot of its first
// page. A page let go hands its slot to the page read in its place, so that
// the slots are allocated once and memory does not fragment.
#include "core/cache/cache.h"
#include "core/cache/pages.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

uint8_t** slots; // one per page, null until the page is read

} // namespace

int page_memory_open()
{
    slots = static_cast<uint8_t**>(std::calloc(page_count, sizeof *slots));
    return slots ? 0 : 1;
}

uint8_t* page_memory_take(uint32_t page, uint32_t gone)
{
    uint8_t* slot = gone != NO_PAGE ? std::exchange(slots[gone], nullptr)
                                    : static_cast<uint8_t*>(std::malloc(2 * size_t(PAGE_SIZE)));
    slots[page] = slot;
    return slot;
}

// The copy of the next page behind the page's bytes, and of the page behind
// those of the page before.
void page_memory_filled(uint32_t page)
{
    if (page + 1 < page_count && slots[page + 1])
        std::memcpy(slots[page] + PAGE_SIZE, slots[page + 1], PAGE_SIZE);
    if (page > 0 && slots[page - 1])
        std::memcpy(slots[page - 1] + PAGE_SIZE, slots[page], PAGE_SIZE);
}

uint8_t* cache_page_memory(uint32_t page) { return slots[page]; }

void page_memory_close()
{
    for (uint32_t page = 0; page < page_count; ++page)
        std::free(slots[page]);
    std::free(slots);
    slots = nullptr;
}
