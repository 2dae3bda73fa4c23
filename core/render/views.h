// The data views: the file's bytes decoded into the view area, x 48-319,
// y 8-191, from a start offset.
#pragma once
#include "core/formats/formats.h"

#include <cstdint>

constexpr int32_t VIEW_X = 48;
constexpr int32_t VIEW_Y = 8;
constexpr int32_t VIEW_WIDTH = 272;
constexpr int32_t VIEW_HEIGHT = 184;

void draw_raw_view(const RawFormat* format, uint32_t offset);
void draw_tile_view(const TileFormat* format, uint32_t offset);
// The view of the current mode in its current format.
void draw_view(uint32_t offset);

