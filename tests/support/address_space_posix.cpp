#include "tests/support/address_space.h"

#include <cstdint>
#include <sys/mman.h>
#include <sys/sysinfo.h>

// A private mapping without access counts against the address space and its
// limit (RLIMIT_AS), but not against memory in any overcommit mode.
bool address_space_has_room(uint64_t bytes)
{
    if (bytes > SIZE_MAX)
        return false;
    void* start = mmap(nullptr, size_t(bytes), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return false;
    munmap(start, size_t(bytes));
    return true;
}

uint64_t memory_and_swap()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return 0;
    return (uint64_t(info.totalram) + info.totalswap) * info.mem_unit;
}
