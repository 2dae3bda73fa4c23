// The page cache: the file read lazily in 64 KiB pages, with zeros behind
// the file's last byte, holding at most a budget of pages: past it, the page
// fetched least recently is let go and read again when it is fetched again.
// Two implementations, picked by the build from the target's pointer size:
// a 64-bit desktop keeps the whole file's pages in one buffer (cache.cpp), a
// 32-bit one and the browser keep only the pages held (page_store.cpp).
#pragma once
#include <cstdint>
#include <cstdio>

constexpr uint32_t PAGE_SIZE = 65536;
constexpr uint32_t FILE_SIZE_LIMIT = 0xFFF00000;
// 2048 pages hold 128 MiB of the file, 256 MiB in the page store's slots of
// two pages. A frame touches at most 185 pages (184 rows of a page each, and
// the page the last one runs into), so the pages of the last ten frames and
// more stay at hand; yet a look through a file of the size limit fits a
// 32-bit process, the page's WebAssembly memory and a small board's RAM.
// The spare page behind the file, all zeros, takes no slot of the budget and
// is never let go: a file of up to 128 MiB (any ROM) is read as without a
// budget, each page at most once.
constexpr uint32_t PAGE_BUDGET = 2048;
// The budget that cache_open takes, at least 2 (the two pages of one range);
// PAGE_BUDGET unless a test or a fuzz target sets another.
extern uint32_t cache_page_budget;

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
// Whether the page is read and held: its bit in page_bitmap.
inline bool page_resident(uint32_t page) { return (page_bitmap[page >> 3] >> (page & 7)) & 1; }
// Makes the page resident if it exists; 1 when its memory could not be had.
int cache_ensure_page(uint32_t page);
// Address of [offset, offset + length) once every page holding a byte of it
// is resident, or null for an offset at or past the end, a length of 0 or of
// more than PAGE_SIZE, or a page whose memory could not be had. A range lies
// in at most two pages and is contiguous in both caches. The address stays
// valid until the next fetch, which may let go of its pages.
const uint8_t* cache_fetch(uint32_t offset, uint32_t length);
// Marks every held page with a byte in [begin, end) as just used, before the
// pages missing there are read: while the budget has room for them all,
// reading those lets go of none of these. A frame holds its span so.
void cache_hold(uint64_t begin, uint64_t end);
// Where the page's PAGE_SIZE bytes are, for cache_fetch and for tests: in the
// buffer wherever the page goes, in the page store null until read.
uint8_t* cache_page_memory(uint32_t page);
void cache_close();
