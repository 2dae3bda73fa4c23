// The page cache: the file read lazily in 64 KiB pages, each page at most
// once, with zeros behind the file's last byte. Two implementations, picked
// by the build from the target's pointer size: a 64-bit desktop keeps the
// whole file's pages in one buffer (cache.cpp), a 32-bit one and the browser
// keep only the pages read (page_store.cpp).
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
extern uint8_t* page_buffer; // the buffer cache's; null in the page store
extern uint8_t* page_bitmap;
// Set once a page's memory could not be had, after "Out of memory" went to
// standard error: a fetch that needs that page returns null, so the frame
// still finishes, and whoever runs the viewer ends it with status 1.
extern bool cache_failed;

int cache_open();
// Makes the page resident if it exists; 1 when its memory could not be had.
int cache_ensure_page(uint32_t page);
// Address of [offset, offset + length) once every page holding a byte of it
// is resident, or null for an offset at or past the end, a length of 0 or of
// more than PAGE_SIZE, or a page whose memory could not be had. A range lies
// in at most two pages and is contiguous in both caches. The address stays
// valid until cache_close.
const uint8_t* cache_fetch(uint32_t offset, uint32_t length);
// Where the page's PAGE_SIZE bytes are, for cache_fetch and for tests: in the
// buffer wherever the page goes, in the page store null until read.
uint8_t* cache_page_memory(uint32_t page);
void cache_close();
