/*
 * Commits two pages, closes the second to all access and registers a vectored handler that reports
 * a fault inside it. The handler finds the page in globals set before it is registered.
 */
#include "tests/support/guarded_source.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

uint8_t* guard_page;
size_t guard_size;
void* fault_handler;

// Names the cause, then lets the fault end the program as it would have.
LONG CALLBACK on_guard_fault(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
        // For an access violation, parameter 0 tells the kind of access and parameter 1 the
        // address touched, hence the count check.
        const auto* address = reinterpret_cast<const uint8_t*>(record.ExceptionInformation[1]);
        if (address >= guard_page && address < guard_page + guard_size)
            std::fputs(GUARD_FAULT_MESSAGE, stderr);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

GuardedSource::GuardedSource()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    page_ = system.dwPageSize;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD previous;
    if (!base_ || !VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &previous))
        std::abort();
    guard_page = base_ + page_;
    guard_size = page_;
    fault_handler = AddVectoredExceptionHandler(1, on_guard_fault);
}

GuardedSource::~GuardedSource()
{
    RemoveVectoredExceptionHandler(fault_handler);
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(base_, 0, MEM_RELEASE);
}
