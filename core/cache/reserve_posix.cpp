#include "core/cache/reserve.h"

#include <sys/mman.h>

// A private anonymous mapping reads as zero and takes memory page by page as
// it is written. MAP_NORESERVE keeps the kernel from charging the whole range
// up front, which overcommit's heuristic would refuse once it passes RAM plus
// swap.
uint8_t* memory_reserve(uint64_t bytes)
{
    void* start = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return start == MAP_FAILED ? nullptr : static_cast<uint8_t*>(start);
}

int memory_commit(uint8_t*, size_t) { return 0; }

void memory_release(uint8_t* start, uint64_t bytes)
{
    if (start)
        munmap(start, size_t(bytes));
}
