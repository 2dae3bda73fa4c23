// A FILE* over bytes in memory, for feeding the page cache a file that a fuzz
// target controls, that can shrink or grow while it is open, and whose reads
// are logged.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

struct MemoryRead {
    uint64_t position;
    size_t size;
};

struct MemoryFile {
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
    std::vector<MemoryRead> reads;
    std::vector<char> stream_buffer;
};

// Buffered one page at a time, so that a page the cache reads reaches the log
// as one read at its start (an unbuffered stream over a cookie reads byte by
// byte).
FILE* memory_file_open(MemoryFile* file);
