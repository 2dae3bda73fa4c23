#include "core/cache/reserve.h"

#include <cstdint>
#include <windows.h>

// Windows does not overcommit: memory is charged against RAM plus page file
// when it is committed, not when it is touched. So the range is only
// reserved, and each 64 KiB page is committed, zeroed by the system, when it
// is about to be written (memory_commit) or first read: a read of a page
// never committed faults, and the fault handler commits the page and lets
// the read go on, so that the whole range reads as zero, as on Linux.
namespace {

constexpr uintptr_t COMMIT_UNIT = 65536;

struct Range {
    uint8_t* start;
    uint64_t bytes;
};
// start, bytes: the ranges reserved and not released yet
Range ranges[8];
void* fault_handler;

LONG CALLBACK commit_on_fault(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    auto* address = reinterpret_cast<uint8_t*>(record.ExceptionInformation[1]);
    for (const Range& range : ranges) {
        if (!range.start || address < range.start || uint64_t(address - range.start) >= range.bytes)
            continue;
        auto* page = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(address) & ~(COMMIT_UNIT - 1));
        if (page < range.start)
            page = range.start;
        const uint64_t left = range.bytes - uint64_t(page - range.start);
        if (!VirtualAlloc(page, SIZE_T(left < COMMIT_UNIT ? left : COMMIT_UNIT), MEM_COMMIT, PAGE_READWRITE))
            return EXCEPTION_CONTINUE_SEARCH;
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

uint8_t* memory_reserve(uint64_t bytes)
{
    // A size past SIZE_T would be cut to what is left of it.
    if (bytes > SIZE_MAX)
        return nullptr;
    for (Range& range : ranges) {
        if (range.start)
            continue;
        auto* start = static_cast<uint8_t*>(VirtualAlloc(nullptr, SIZE_T(bytes), MEM_RESERVE, PAGE_READWRITE));
        if (!start)
            return nullptr;
        if (!fault_handler)
            fault_handler = AddVectoredExceptionHandler(1, commit_on_fault);
        range = {start, bytes};
        return start;
    }
    return nullptr;
}

int memory_commit(uint8_t* start, size_t bytes)
{
    return VirtualAlloc(start, bytes, MEM_COMMIT, PAGE_READWRITE) ? 0 : 1;
}

// Reserved again, not committed: a read faults and commits a zeroed page.
void memory_decommit(uint8_t* start, size_t bytes) { VirtualFree(start, bytes, MEM_DECOMMIT); }

void memory_release(uint8_t* start, uint64_t)
{
    if (!start)
        return;
    VirtualFree(start, 0, MEM_RELEASE);
    for (Range& range : ranges)
        if (range.start == start)
            range = {};
}
