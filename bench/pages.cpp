// What a look through a whole file holds: opens a sparse file of the size
// limit through the page cache the target builds, and makes page after page
// resident until the memory for one cannot be had or all have been read,
// the cache letting go of the oldest past its budget. The cache says "Out of
// memory" on standard error if it fails, as in a real run.
// Usage: pelk_bench_pages FILE   (a file of the size limit or more, sparse)
#include "core/cache/cache.h"
#include "platform/sdl/platform.h"

#include <cstdio>

// The viewer's SDL library is linked and loaded though nothing of it is
// called, so that its mappings take their room of the address space as in
// the viewer.
const char* (*volatile platform_keep)() = platform_build_name;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: pelk_bench_pages FILE\n", stderr);
        return 2;
    }
    cache_file = std::fopen(argv[1], "rb");
    if (!cache_file) {
        std::perror(argv[1]);
        return 2;
    }
    if (cache_open())
        return 1;
    if (file_size != FILE_SIZE_LIMIT) {
        std::fprintf(stderr, "%s: %u bytes, not the size limit of %u\n", argv[1], file_size, FILE_SIZE_LIMIT);
        cache_close();
        return 2;
    }
    uint32_t read = 0;
    while (read < page_count && !cache_ensure_page(read))
        ++read;
    uint32_t held = 0;
    for (uint32_t page = 0; page < page_count; ++page)
        held += (page_bitmap[page >> 3] >> (page & 7)) & 1;
    std::printf("%u of %u pages read%s, %u held at the end, %.2f GiB of a file's pages\n", read, page_count,
                read == page_count ? ": all of them" : "", held, held * double(PAGE_SIZE) / (1u << 30));
    cache_close();
    return 0;
}
