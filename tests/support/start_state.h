// Every format's width as a run starts, which tests expect after
// formats_restart.
#pragma once
#include "core/formats/formats.h"

#include <cstdint>

inline constexpr uint32_t RAW_START_WIDTHS[RAW_FORMAT_COUNT] = {256, 256, 256, 256, 256, 256};
inline constexpr uint32_t TILE_START_WIDTHS[TILE_FORMAT_COUNT] = {256, 128, 128, 128, 256, 256, 128};
