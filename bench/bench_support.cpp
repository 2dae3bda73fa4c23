/*
 * Prepares what the benchmarks run on and measures memory for them. Files are made in a temporary
 * directory that comes into being on first use, and their paths go to bench_open, which hands the
 * open stream to the page cache through the global cache_file. Each bench_open needs a bench_close
 * before the next, as the cache holds one file at a time. Setup failures print a message and end
 * the process.
 */
#include "bench/bench_support.h"

#include "core/cache/cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

// Drops brackets and turns spaces and colons into underscores, so "[raw:byte]" becomes "raw_byte".
std::string label_of(const char* name)
{
    std::string label;
    for (const char* c = name; *c; ++c) {
        if (*c == '[' || *c == ']')
            continue;
        label += *c == ' ' || *c == ':' ? '_' : *c;
    }
    return label;
}

std::vector<BenchFormat> list_formats()
{
    std::vector<BenchFormat> formats;
    // A null key ends each table. Tiles go first, so raw format i sits at the tile count plus i,
    // which frame_bench.cpp indexes by.
    for (uint32_t i = 0; tile_formats[i].key; ++i)
        formats.push_back({MODE_TILE, i, label_of(tile_formats[i].name)});
    for (uint32_t i = 0; raw_formats[i].key; ++i)
        formats.push_back({MODE_RAW, i, label_of(raw_formats[i].name)});
    return formats;
}

void remove_directory()
{
    // Taking an error code keeps a failed removal from throwing out of the exit handler.
    std::error_code ignored;
    std::filesystem::remove_all(bench_directory(), ignored);
}

// xorshift64: the same bytes on every run, with no pattern the decoders or
// the caches could profit from.
void write_random(int fd, uint64_t at, uint64_t count)
{
    // Mixing in the start offset gives two ranges of one file different bytes. A state of zero
    // would stay zero through every shift.
    uint64_t state = 0x9E3779B97F4A7C15ull ^ at;
    uint8_t block[65536];
    while (count > 0) {
        for (size_t i = 0; i < sizeof block; i += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            std::memcpy(block + i, &state, 8);
        }
        // The last block may be cut: for 1024 bytes, 65536 are generated and the first 1024
        // written. A short write counts as failure.
        const size_t n = count < sizeof block ? size_t(count) : sizeof block;
        if (pwrite(fd, block, n, off_t(at)) != ssize_t(n)) {
            std::perror("pwrite");
            std::exit(1);
        }
        at += n;
        count -= n;
    }
}

} // namespace

const std::vector<BenchFormat>& bench_formats()
{
    static const std::vector<BenchFormat> formats = list_formats();
    return formats;
}

void bench_select(const BenchFormat& format, uint32_t width)
{
    mode = format.mode;
    if (format.mode == MODE_TILE) {
        current_tile_format = format.index;
        // The width is stored in the shared table, so it outlasts a switch to another format.
        tile_formats[format.index].width = width;
    } else {
        current_raw_format = format.index;
        raw_formats[format.index].width = width;
    }
}

const char* bench_directory()
{
    // A plain array: it outlives the exit handler that removes the directory,
    // where a static string would already be destroyed.
    static char directory[4096];
    // An empty first byte means no directory yet; mkdtemp then fills in the X's in place.
    if (!directory[0]) {
        const char* tmp = std::getenv("TMPDIR");
        std::snprintf(directory, sizeof directory, "%s/pelk-bench-XXXXXX", tmp && *tmp ? tmp : "/tmp");
        if (!mkdtemp(directory)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        std::atexit(remove_directory);
    }
    return directory;
}

std::string bench_make_file(const char* name, uint64_t size, uint64_t data_bytes, uint64_t second_data)
{
    const std::string path = std::string(bench_directory()) + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Growing the file by ftruncate writes no data, so a 4 GiB file takes little disk space where
    // the file system supports holes.
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    write_random(fd, 0, data_bytes);
    if (second_data)
        write_random(fd, second_data, data_bytes);
    close(fd);
    return path;
}

void bench_open(const std::string& path)
{
    cache_file = std::fopen(path.c_str(), "rb");
    if (!cache_file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    if (cache_open())
        std::exit(1);
}

void bench_close() { cache_close(); }

void fill_surface_once(uint8_t* pixels, uint32_t pitch, uint8_t value)
{
    // Bytes between column 640 and the pitch stay untouched.
    for (uint32_t y = 0; y < 400; ++y)
        std::memset(pixels + size_t(y) * pitch, value, 640);
}

uint64_t peak_memory_kib()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %llu kB", &kib) == 1)
            break;
    std::fclose(status);
    return kib;
}
