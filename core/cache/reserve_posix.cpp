#include "core/cache/reserve.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

// Mapped without access behind the range, so that a read past the range's
// end faults, in the fuzz targets and everywhere, instead of reading whatever
// mapping follows. It covers the reach of one fetch past the buffer, a page
// of the cache, on any system page size up to that.
constexpr uint64_t GUARD_BYTES = 65536;

} // namespace

// A private anonymous mapping reads as zero and takes memory page by page as
// it is written. MAP_NORESERVE keeps the kernel from charging the whole range
// up front, which overcommit's heuristic would refuse once it passes RAM plus
// swap.
uint8_t* memory_reserve(uint64_t bytes)
{
    // The range and its guard must fit size_t, or the mapping would be cut
    // to what is left of the size.
    if (bytes > SIZE_MAX - GUARD_BYTES)
        return nullptr;
    void* start = mmap(nullptr, size_t(bytes + GUARD_BYTES), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                       -1, 0);
    if (start == MAP_FAILED)
        return nullptr;
    if (mprotect(start, size_t(bytes), PROT_READ | PROT_WRITE) != 0) {
        munmap(start, size_t(bytes + GUARD_BYTES));
        return nullptr;
    }
    return static_cast<uint8_t*>(start);
}

int memory_commit(uint8_t*, size_t) { return 0; }

// A fresh mapping in the old one's place: zero and free on every system,
// where MADV_DONTNEED's zeros are Linux's alone.
void memory_decommit(uint8_t* start, size_t bytes)
{
    mmap(start, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
}

void memory_release(uint8_t* start, uint64_t bytes)
{
    if (start)
        munmap(start, size_t(bytes + GUARD_BYTES));
}
