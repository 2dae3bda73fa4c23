#include "core/render/chrome.h"

#include "core/cache/cache.h"
#include "core/formats/formats.h"
#include "core/render/draw.h"
#include "core/render/views.h"

#include <cstring>

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";
constexpr int32_t STATUS_Y = 192;
constexpr uint32_t SIX_DIGIT_LIMIT = 0x1000000;

// The logo twice, the version and a space fill the corner left of the ruler.
constexpr char TITLE[] = "\x01\x01" PELK_VERSION " ";
static_assert(8 * (sizeof TITLE - 1) == VIEW_X, "the version must fill the title corner: three characters");

uint8_t band_colour(uint32_t band) { return band % 2 == 0 ? BAND_EVEN : BAND_ODD; }

// Six digits from x 0, the most significant first; leading zeros dimmed, the
// least significant digit never.
void draw_six_digits(int32_t y, uint32_t offset, uint8_t fg, uint8_t bg)
{
    GlyphCell cells[6];
    for (int j = 0; j < 6; ++j) {
        const uint32_t rest = offset >> (4 * j);
        cells[5 - j] = {uint8_t(hex_digits[rest & 15]), j == 0 || rest ? fg : DIM_GREY, bg};
    }
    draw_glyph_run(0, y, 8, cells, 6);
}

// Seven digits 7 pixels apart from x -1, most significant first: each glyph's
// blank eighth column is painted over by the next, the last one's lands on the
// view's first column, which the view repaints.
void draw_seven_digits(int32_t y, uint32_t offset, uint8_t fg, uint8_t bg)
{
    GlyphCell cells[7];
    for (int j = 0; j < 7; ++j)
        cells[j] = {uint8_t(hex_digits[(offset >> (24 - 4 * j)) & 15]), fg, bg};
    draw_glyph_run(-1, y, 7, cells, 7);
}

} // namespace

void draw_title_corner() { draw_text(0, 0, TITLE, BAND_EVEN); }

void draw_ruler()
{
    for (uint32_t n = 0; n < 34; ++n) {
        const bool digit = n % 4 == 0;
        draw_glyph(VIEW_X + 8 * int32_t(n), 0, digit ? hex_digits[n % 16] : '.',
                   digit ? RULER_GREY : DIM_GREY, n % 2 == 0 ? BAND_ODD : BAND_EVEN);
    }
}

void draw_address_column(uint32_t offset, uint32_t bytes_per_band, uint32_t band_height)
{
    const int32_t height = int32_t(band_height);
    const int32_t bottom = VIEW_Y + VIEW_HEIGHT;
    // Summed in 64 bits like the views' rows: bands past 2^32 count as past the end.
    uint64_t band_offset = offset;
    uint32_t band = 0;
    for (int32_t y = VIEW_Y; y < bottom; y += height, band_offset += bytes_per_band, ++band) {
        const uint8_t bg = band_colour(band);
        const uint8_t fg = y == VIEW_Y ? HIGHLIGHT : band_offset < file_size ? OFFSET_GREY : DIM_GREY;
        const int32_t end = y + height < bottom ? y + height : bottom;
        int32_t filler = y;
        if (y <= bottom - 8) {
            const uint32_t shown = uint32_t(band_offset);
            if (band_offset < SIX_DIGIT_LIMIT)
                draw_six_digits(y, shown, fg, bg);
            else
                draw_seven_digits(y, shown, fg, bg);
            filler = y + 8;
        }
        for (int32_t r = filler; r < end; ++r)
            fill_span(0, r, VIEW_X, bg);
    }
}

void draw_address_column_for_mode(uint32_t offset)
{
    const CurrentFormat current = current_format();
    if (current.tile)
        draw_address_column(offset, row_bytes_of(*current.tile), current.tile->tile_height);
    else
        draw_address_column(offset, row_bytes_of(*current.raw) * 8, 8);
}

void draw_margin_stripes(uint32_t width, uint32_t band_height)
{
    // Widths of 272 and more leave no column to the right of the picture.
    const int32_t x = VIEW_X + int32_t(width);
    if (x >= VIEW_X + VIEW_WIDTH)
        return;
    uint32_t row_in_band = 0;
    uint32_t band = 0;
    for (int32_t y = VIEW_Y; y < VIEW_Y + VIEW_HEIGHT; ++y) {
        fill_span(x, y, VIEW_X + VIEW_WIDTH - x, band_colour(band));
        if (++row_in_band == band_height) {
            row_in_band = 0;
            ++band;
        }
    }
}

void draw_status()
{
    const CurrentFormat current = current_format();
    const char* name = current.name;
    const uint32_t width = *current.width;
    // Name padded to 18 cells, then the width as "%5dw": always 24 cells.
    char field[32];
    std::memset(field, ' ', sizeof field);
    const size_t length = std::strlen(name);
    std::memcpy(field, name, length < 18 ? length : 18);
    // Right-aligned digits written directly, without snprintf's cost.
    uint32_t rest = width < 99999 ? width : 99999;
    for (int cell = 22; cell >= 18 && (rest || cell == 22); --cell, rest /= 10)
        field[cell] = char('0' + rest % 10);
    field[23] = 'w';
    field[24] = '\0';
    draw_text(128, STATUS_Y, field, STATUS_GREY);
}

void draw_file_name(const char* name)
{
    draw_text(0, STATUS_Y, "                ", HIGHLIGHT);
    const size_t length = std::strlen(name);
    if (length <= 15) {
        draw_text(0, STATUS_Y, name, HIGHLIGHT);
        return;
    }
    draw_text(0, STATUS_Y, "..", ELLIPSIS_GREY);
    draw_text(16, STATUS_Y, name + length - 13, HIGHLIGHT);
}

void draw_fixed_chrome(const char* name)
{
    draw_file_name(name);
    draw_title_corner();
    draw_ruler();
}
