#include "core/render/draw.h"

#include "core/formats/formats.h"
#include "platform/sdl/platform.h"

#include <cstring>

namespace {

constexpr int32_t SPAN_CHUNK = 64;
constexpr uint32_t MISSING_GLYPH = 127;
// Cells composed in one row: a screen width of 8-pixel cells.
constexpr int32_t RUN_CELLS = 40;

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
    // Nothing to draw is the common case of the margin stripes.
    if (length <= 0)
        return;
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
    const GlyphCell cell = {uint8_t(code), uint8_t(fg), uint8_t(bg)};
    draw_glyph_run(x, y, 8, &cell, 1);
}

void draw_glyph_run(int32_t x, int32_t y, int32_t advance, const GlyphCell* cells, int32_t count)
{
    // Runs longer than a screen width go out in pieces, still left to right.
    uint8_t rows[8][RUN_CELLS * 8];
    for (; count > 0; cells += RUN_CELLS, count -= RUN_CELLS, x += RUN_CELLS * advance) {
        const int32_t n = count < RUN_CELLS ? count : RUN_CELLS;
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t code = cells[i].code;
            const uint8_t* glyph = font_8x8 + 8 * (code < FONT_GLYPHS ? code : MISSING_GLYPH);
            // Each spread byte is 0 or 1, so the multiply puts fg ^ bg exactly
            // where a bit is set and the XOR with bg turns that into fg, and 0
            // into bg. A later cell's store overwrites the tail of the one before.
            const uint64_t ink = cells[i].fg ^ cells[i].bg;
            const uint64_t paper = cells[i].bg * 0x0101010101010101ull;
            for (int32_t r = 0; r < 8; ++r) {
                const uint64_t pixels = spread_word(glyph[r]) * ink ^ paper;
                std::memcpy(rows[r] + i * advance, &pixels, 8);
            }
        }
        for (int32_t r = 0; r < 8; ++r)
            draw_row(x, y + r, rows[r], (n - 1) * advance + 8);
    }
}

void draw_text(int32_t x, int32_t y, const char* string, uint32_t fg)
{
    GlyphCell cells[RUN_CELLS];
    int32_t n = 0;
    for (const char* c = string; *c; ++c) {
        cells[n++] = {uint8_t(*c), uint8_t(fg), TEXT_BACKGROUND};
        if (n == RUN_CELLS) {
            draw_glyph_run(x, y, 8, cells, n);
            x += 8 * n;
            n = 0;
        }
    }
    draw_glyph_run(x, y, 8, cells, n);
}
