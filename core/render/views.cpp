#include "core/render/views.h"

#include "core/cache/cache.h"
#include "core/render/draw.h"

#include <cstring>

namespace {

constexpr int32_t TILE_SIZE = 8;

int32_t visible_width(uint32_t width)
{
    return width < uint32_t(VIEW_WIDTH) ? int32_t(width) : VIEW_WIDTH;
}

// Row offsets are summed in 64 bits: a row that would lie past 2^32 (only
// possible near the size limit) counts as past the end instead of wrapping
// back to the start of the file.
const uint8_t* fetch_row(uint64_t offset, uint32_t stride)
{
    return offset < file_size ? cache_fetch(uint32_t(offset), stride) : nullptr;
}

} // namespace

void draw_raw_view(const RawFormat* format, uint32_t offset)
{
    const uint32_t stride = row_bytes_of(*format);
    const int32_t visible = visible_width(format->width);
    uint8_t line[VIEW_WIDTH];
    uint64_t row_offset = offset;
    for (int32_t y = VIEW_Y; y < VIEW_Y + VIEW_HEIGHT; ++y, row_offset += stride) {
        const uint8_t* source = fetch_row(row_offset, stride);
        if (!source) {
            fill_span(VIEW_X, y, visible, 0);
            continue;
        }
        format->decode(source, line, uint32_t(visible));
        blit_rect(VIEW_X, y, line, visible, 1);
    }
}

// Every tile format is 8x8. A row of tiles is decoded tile by tile into one
// band across the view, which then goes out as 8 rows of up to 272 pixels:
// the row output runs once per row of the view, not once per row of a tile.
void draw_tile_view(const TileFormat* format, uint32_t offset)
{
    const uint32_t stride = row_bytes_of(*format);
    // Whole tiles: the last one is drawn in full even where the width ends in it.
    const int32_t band_width = (visible_width(format->width) + TILE_SIZE - 1) / TILE_SIZE * TILE_SIZE;
    if (band_width == 0)
        return;
    uint8_t tile[TILE_SIZE * TILE_SIZE];
    uint8_t band[VIEW_WIDTH * TILE_SIZE];
    uint64_t row_offset = offset;
    for (int32_t ty = 0; ty < VIEW_HEIGHT; ty += TILE_SIZE, row_offset += stride) {
        const uint8_t* source = fetch_row(row_offset, stride);
        if (!source)
            std::memset(band, 0, size_t(band_width) * TILE_SIZE);
        else
            for (int32_t tx = 0; tx < band_width; tx += TILE_SIZE, source += format->bytes_per_tile) {
                format->decode(source, tile);
                uint8_t* row = band + tx;
                for (int32_t r = 0; r < TILE_SIZE; ++r, row += band_width)
                    std::memcpy(row, tile + r * TILE_SIZE, TILE_SIZE);
            }
        blit_rect(VIEW_X, VIEW_Y + ty, band, band_width, TILE_SIZE);
    }
}

void draw_view(uint32_t offset)
{
    const CurrentFormat current = current_format();
    if (current.tile)
        draw_tile_view(current.tile, offset);
    else
        draw_raw_view(current.raw, offset);
}
