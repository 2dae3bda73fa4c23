// The page buffer's memory: an address range that costs nothing until its
// pages are used, so that a 4 GiB file opens where the pages shown would fit.
// One implementation per system, picked by the build.
#pragma once
#include <cstddef>
#include <cstdint>

// A range of bytes that all read as zero, or null when it cannot be had.
uint8_t* memory_reserve(uint64_t bytes);
// Makes [start, start + bytes) of a reserved range writable; 0 or 1.
int memory_commit(uint8_t* start, size_t bytes);
// Gives [start, start + bytes) of a reserved range back to the system; it
// reads as zero again and costs nothing until it is used again.
void memory_decommit(uint8_t* start, size_t bytes);
void memory_release(uint8_t* start, uint64_t bytes);
