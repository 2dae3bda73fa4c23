// Drawing primitives on the 320x200 logical screen. Each begins drawing itself
// (video_begin before every row) and clips to the screen, so callers may draw
// partly or wholly off screen.
#pragma once
#include <cstdint>

constexpr uint8_t TEXT_BACKGROUND = 112;

// 128 glyphs of 8 rows; the most significant bit of a row is the leftmost pixel.
constexpr uint32_t FONT_GLYPHS = 128;
extern const uint8_t font_8x8[FONT_GLYPHS * 8];

void blit_rect(int32_t x, int32_t y, const uint8_t* pixels, int32_t width, int32_t height);
void fill_span(int32_t x, int32_t y, int32_t length, uint32_t colour);
// Codes 128-255 have no glyph of their own and show the outlined box of 127.
void draw_glyph(int32_t x, int32_t y, uint32_t code, uint32_t fg, uint32_t bg);

struct GlyphCell {
    uint8_t code;
    uint8_t fg;
    uint8_t bg;
};
// The cells left to right from x, advance (1 to 8) pixels apart, each over
// the one before where they overlap: what draw_glyph does for each in turn,
// but one row output per pixel row of the run instead of one per glyph row.
void draw_glyph_run(int32_t x, int32_t y, int32_t advance, const GlyphCell* cells, int32_t count);
// One glyph per byte, 8 pixels apart, on TEXT_BACKGROUND.
void draw_text(int32_t x, int32_t y, const char* string, uint32_t fg);
