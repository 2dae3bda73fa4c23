#include "core/render/views.h"

#include "core/cache/cache.h"
#include "core/render/draw.h"

namespace {

constexpr uint8_t empty_tile[64] = {};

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

void draw_tile_view(const TileFormat* format, uint32_t offset)
{
    const uint32_t stride = row_bytes_of(*format);
    const int32_t visible = visible_width(format->width);
    const int32_t tile_width = int32_t(format->tile_width);
    const int32_t tile_height = int32_t(format->tile_height);
    uint8_t tile[64];
    uint64_t row_offset = offset;
    for (int32_t ty = 0; ty < VIEW_HEIGHT; ty += tile_height, row_offset += stride) {
        const uint8_t* source = fetch_row(row_offset, stride);
        for (int32_t tx = 0; tx < visible; tx += tile_width) {
            const uint8_t* pixels = empty_tile;
            if (source) {
                format->decode(source, tile);
                source += format->bytes_per_tile;
                pixels = tile;
            }
            blit_rect(VIEW_X + tx, VIEW_Y + ty, pixels, tile_width, tile_height);
        }
    }
}

void draw_view(uint32_t offset)
{
    if (mode == MODE_TILE)
        draw_tile_view(&tile_formats[current_tile_format], offset);
    else
        draw_raw_view(&raw_formats[current_raw_format], offset);
}
