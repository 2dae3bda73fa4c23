// How many pages one run can hold: opens a sparse file of the size limit
// through the page cache the target builds, and makes page after page
// resident until the memory for one cannot be had or all are in. The cache
// says "Out of memory" on standard error then, as in a real run.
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
    uint32_t held = 0;
    while (held < page_count && !cache_ensure_page(held))
        ++held;
    const bool all = held == page_count;
    std::printf("%u of %u pages, %.2f GiB of a file's pages%s\n", held, page_count,
                held * double(PAGE_SIZE) / (1u << 30), all ? ": all of them" : "");
    cache_close();
    return 0;
}
