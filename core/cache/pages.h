// What the two page caches share: measuring the file, reading one page into
// memory, and finding a range's pages. Where a page's memory lives is up to
// each cache: one reserved buffer (cache.cpp) or a store of the pages read
// (page_store.cpp).
#pragma once
#include <cstdint>

constexpr uint32_t NO_PAGE = UINT32_MAX;

// Measures cache_file and allocates page_bitmap and the budget's records; on
// failure closes the file, says why and returns 1.
int pages_open();
// When the budget is full and the coming page takes a slot (any but the
// spare page): the page fetched least recently, no longer resident, whose
// memory the cache takes back or gives to the coming page; otherwise NO_PAGE.
uint32_t page_let_go(uint32_t coming);
// Reads the page's bytes below file_size into destination, zeros the rest of
// its PAGE_SIZE bytes and marks it resident, as the most recently fetched.
void page_read(uint32_t page, uint8_t* destination);
// Closes the file and frees what pages_open allocated.
void pages_close();
// Closes everything pages_open opened, says "Out of memory" and returns 1.
int pages_out_of_memory();
// Memory for a page could not be had: says "Out of memory" the first time,
// sets cache_failed and returns 1.
int page_memory_lost();
