// What memory a run takes: opens a sparse file of the size limit through the
// page cache the target builds and fetches its rows as a look through it at
// the widest width does, every row from the first to the last and back, each
// 96 bytes before a page's end so that it lies in two pages, until all are
// done or the memory for a page cannot be had, the cache letting go of the
// pages fetched least recently past its budget. The cache says "Out of
// memory" on standard error if it fails, as in a real run. Prints the rows
// fetched, the pages held at the end and the most memory the run took: the
// process's peak resident memory, or in the browser's WebAssembly the size
// its memory grew to, which never shrinks.
// Usage: pelk_bench_pages FILE   (a file of the size limit or more, sparse)
#include "core/cache/cache.h"
#include "platform/sdl/platform.h"

#include <cstdio>

// The viewer's SDL library is linked and loaded though nothing of it is
// called, so that its mappings take their room of the address space as in
// the viewer.
const char* (*volatile platform_keep)() = platform_build_name;

namespace {

constexpr uint32_t ROW_START = PAGE_SIZE - 96;

// The most memory the run took so far, in MiB, and what that is.
double memory_mib(const char** what)
{
#ifdef __EMSCRIPTEN__
    *what = "WebAssembly memory";
    return double(__builtin_wasm_memory_size(0)) * 65536 / (1 << 20);
#else
    *what = "peak resident memory";
    unsigned long kib = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %lu kB", &kib) == 1)
                break;
        std::fclose(status);
    }
    return double(kib) / 1024;
#endif
}

} // namespace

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
    // The rows that begin inside the file, there and back.
    const uint32_t rows = (file_size - 1 - ROW_START) / PAGE_SIZE + 1;
    uint32_t fetched = 0;
    for (; fetched < 2 * rows; ++fetched) {
        const uint32_t row = fetched < rows ? fetched : 2 * rows - 1 - fetched;
        if (!cache_fetch(row * PAGE_SIZE + ROW_START, PAGE_SIZE))
            break;
    }
    uint32_t held = 0;
    for (uint32_t page = 0; page < page_count; ++page)
        held += page_resident(page);
    const char* what;
    const double mib = memory_mib(&what);
    std::printf("%u of %u rows there and back (%.2f GiB of the file each way)%s, %u pages held at the end; "
                "%s %.1f MiB\n",
                fetched, 2 * rows, rows * double(PAGE_SIZE) / (1u << 30), fetched == 2 * rows ? "" : ", then no memory",
                held, what, mib);
    cache_close();
    return 0;
}
