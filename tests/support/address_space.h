// Whether the process's address space holds a range of this many bytes at
// all, asked without making any of it usable, which no system charges
// against memory: where it does not (a 32-bit process, a limit on address
// space, a kernel with 39-bit addresses), a test that reserves such a range
// has nothing to show. Asking differs by system (address_space_posix.cpp and
// address_space_windows.cpp); the build links one.
//
// memory_and_swap is the memory that the system can hand out at most, its
// RAM and swap (or page file) together: a reservation larger than that could
// not have been charged up front.
#pragma once
#include <cstdint>

bool address_space_has_room(uint64_t bytes);
uint64_t memory_and_swap();
