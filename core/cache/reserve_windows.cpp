#include "core/cache/reserve.h"

#include <windows.h>

// Windows does not overcommit: memory is charged against RAM plus page file
// when it is committed, not when it is touched. So the range is only
// reserved, and each page is committed, zeroed by the system, just before it
// is first written. Reading a page never committed would fault; the cache
// hands out no address before it has filled the page.
uint8_t* memory_reserve(uint64_t bytes)
{
    return static_cast<uint8_t*>(VirtualAlloc(nullptr, SIZE_T(bytes), MEM_RESERVE, PAGE_READWRITE));
}

int memory_commit(uint8_t* start, size_t bytes)
{
    return VirtualAlloc(start, bytes, MEM_COMMIT, PAGE_READWRITE) ? 0 : 1;
}

void memory_release(uint8_t* start, uint64_t)
{
    if (start)
        VirtualFree(start, 0, MEM_RELEASE);
}
