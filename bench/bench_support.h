// What Pelk's benchmarks share: data files to view, the page cache opened on
// them, the formats by name, and the least work that fills a 640x400 surface.
#pragma once
#include "core/formats/formats.h"
#include "core/render/views.h"
#include "core/viewer/viewer.h"

#include <cstdint>
#include <string>
#include <vector>

// The view area is 272 pixels wide: from this width on a frame decodes every
// column and draws no margin stripes.
constexpr uint32_t FULL_WIDTH = 272;
// Every logical pixel of the 320x200 screen.
constexpr double SCREEN_PIXELS = 320.0 * 200.0;

struct BenchFormat {
    ViewMode mode;
    uint32_t index; // into tile_formats or raw_formats
    std::string label; // the format's name as a word: "8x8_2bpp_SNES", "raw_byte"
};

// The seven tile formats, then the six raw formats, in table order.
const std::vector<BenchFormat>& bench_formats();
// Makes it the current format of the current mode, at the given width.
void bench_select(const BenchFormat& format, uint32_t width);

// A fresh directory for data files, removed with everything in it at exit.
const char* bench_directory();
// A file of size bytes whose first data_bytes bytes, and the data_bytes bytes
// from second_data on (if not 0), are pseudo-random; the rest is a hole.
std::string bench_make_file(const char* name, uint64_t size, uint64_t data_bytes, uint64_t second_data = 0);
// Opens the file as the driver does and hands it to the page cache; exits on
// failure, since no figure means anything then.
void bench_open(const std::string& path);
void bench_close();

// The yardstick: every byte of a 640x400 surface written once, one row of the
// given pitch after the other, with a value that changes from call to call.
void fill_surface_once(uint8_t* pixels, uint32_t pitch, uint8_t value);

// Peak resident memory of this process so far (VmHWM), in KiB.
uint64_t peak_memory_kib();
