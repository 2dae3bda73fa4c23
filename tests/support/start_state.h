// Puts Pelk's module state back as a run starts: raw mode, "[raw:byte]" and
// "[8x8:2bpp SNES]" current, every format at its starting width. For tests and
// fuzzers that run the viewer many times in one process.
#pragma once
#include "core/formats/formats.h"

#include <cstdint>

inline constexpr uint32_t RAW_START_WIDTHS[RAW_FORMAT_COUNT] = {256, 256, 256, 256, 256, 256};
inline constexpr uint32_t TILE_START_WIDTHS[TILE_FORMAT_COUNT] = {256, 128, 128, 128, 256, 256, 128};

inline void restore_start_state()
{
    mode = MODE_RAW;
    current_raw_format = 5;
    current_tile_format = 1;
    for (uint32_t i = 0; i < RAW_FORMAT_COUNT; ++i)
        raw_formats[i].width = RAW_START_WIDTHS[i];
    for (uint32_t i = 0; i < TILE_FORMAT_COUNT; ++i)
        tile_formats[i].width = TILE_START_WIDTHS[i];
}
