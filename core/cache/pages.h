// What each page cache does with the memory of its pages: one reserved
// buffer (cache.cpp) or a store of the pages read (page_store.cpp).
// pages.cpp, which the two share, measures the file, reads its pages, keeps
// the record of those held and answers the cache's calls; it calls these,
// and they call nothing of it back.
#pragma once
#include <cstdint>

constexpr uint32_t NO_PAGE = UINT32_MAX;

// Once the file is measured (page_count): where its pages will go; 1 when
// that memory cannot be had.
int page_memory_open();
// Memory for the page's PAGE_SIZE bytes, which are read into it next, in
// place of page gone's (NO_PAGE: none), which has been let go; null where
// none can be had.
uint8_t* page_memory_take(uint32_t page, uint32_t gone);
// The page's bytes are read into its memory.
void page_memory_filled(uint32_t page);
// Gives back all the memory of the pages.
void page_memory_close();
