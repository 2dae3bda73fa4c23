#include "core/render/draw.h"

#include "core/formats/formats.h"
#include "platform/sdl/platform.h"

#include <cstring>

namespace {

constexpr int32_t SPAN_CHUNK = 64;
constexpr uint32_t MISSING_GLYPH = 127;

inline void draw_row(int32_t x, int32_t y, const uint8_t* pixels, int32_t count)
{
    video_begin();
    video_draw_row(x, y, pixels, count);
}

} // namespace

void blit_rect(int32_t x, int32_t y, const uint8_t* pixels, int32_t width, int32_t height)
{
    for (int32_t i = 0; i < height; ++i)
        draw_row(x, y + i, pixels + int64_t(i) * width, width);
}

void fill_span(int32_t x, int32_t y, int32_t length, uint32_t colour)
{
    uint8_t run[SPAN_CHUNK];
    std::memset(run, int(colour & 0xFF), sizeof run);
    while (length > 0) {
        const int32_t n = length < SPAN_CHUNK ? length : SPAN_CHUNK;
        draw_row(x, y, run, n);
        x += n;
        length -= n;
    }
}

void draw_glyph(int32_t x, int32_t y, uint32_t code, uint32_t fg, uint32_t bg)
{
    code &= 0xFF;
    const uint8_t* glyph = font_8x8 + 8 * (code < FONT_GLYPHS ? code : MISSING_GLYPH);
    // Each spread byte is 0 or 1, so the multiply puts fg ^ bg exactly where a
    // bit is set and the XOR with bg turns that into fg, and 0 into bg.
    const uint64_t ink = (fg ^ bg) & 0xFF;
    const uint64_t paper = (bg & 0xFF) * 0x0101010101010101ull;
    uint8_t cell[64];
    for (int r = 0; r < 8; ++r) {
        const uint64_t row = spread_word(glyph[r]) * ink ^ paper;
        std::memcpy(cell + 8 * r, &row, 8);
    }
    blit_rect(x, y, cell, 8, 8);
}

void draw_text(int32_t x, int32_t y, const char* string, uint32_t fg)
{
    for (const char* c = string; *c; ++c, x += 8)
        draw_glyph(x, y, uint8_t(*c), fg, TEXT_BACKGROUND);
}
