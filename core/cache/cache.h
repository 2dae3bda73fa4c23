// The page cache: the whole file in one buffer, read lazily in 64 KiB pages,
// each page at most once, with zeros behind the file's last byte.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr uint32_t PAGE_SIZE = 65536;
constexpr uint32_t FILE_SIZE_LIMIT = 0xFFF00000;

// Set by the driver before cache_open; the cache owns it from then on.
extern FILE* cache_file;

// Read-only outside the cache.
extern uint32_t file_size;
extern uint32_t page_count;
extern uint8_t* page_buffer;
extern uint8_t* page_bitmap;

int cache_open();
void cache_ensure_page(uint32_t page);
// Address of the range in page_buffer once its pages are resident, or null for
// an offset at or past the end, a length of 0, or a range that passes 2^32.
const uint8_t* cache_fetch(uint32_t offset, uint32_t length);
void cache_close();
