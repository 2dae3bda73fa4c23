#include "tests/support/address_space.h"

#include <cstdint>
#include <windows.h>

// Reserved without access: addresses only, nothing committed.
bool address_space_has_room(uint64_t bytes)
{
    // A 32-bit SIZE_T would cut 2^40 to 0.
    if (bytes > SIZE_MAX)
        return false;
    void* start = VirtualAlloc(nullptr, SIZE_T(bytes), MEM_RESERVE, PAGE_NOACCESS);
    if (!start)
        return false;
    // MEM_RELEASE requires size 0.
    VirtualFree(start, 0, MEM_RELEASE);
    return true;
}

// The commit limit: RAM and the page file.
uint64_t memory_and_swap()
{
    MEMORYSTATUSEX status {};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPageFile : 0;
}
