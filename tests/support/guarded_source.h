// Two pages, the second without access: bytes placed at the very end of the
// first fault as soon as a decoder reads one byte past them, and the fault
// names its cause before the test binary dies. Mapping the pages and catching
// the fault differ by system (guarded_source_posix.cpp and
// guarded_source_windows.cpp); the build links one.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

class GuardedSource {
public:
    GuardedSource();
    ~GuardedSource();
    GuardedSource(const GuardedSource&) = delete;
    GuardedSource& operator=(const GuardedSource&) = delete;

    const uint8_t* place(const std::vector<uint8_t>& bytes)
    {
        uint8_t* start = base_ + page_ - bytes.size();
        if (!bytes.empty())
            std::memcpy(start, bytes.data(), bytes.size());
        return start;
    }

private:
    size_t page_;
    uint8_t* base_;
};

// What a fault in the guard page writes to standard error.
constexpr char GUARD_FAULT_MESSAGE[] = "\na decoder read past the end of its source bytes\n";
