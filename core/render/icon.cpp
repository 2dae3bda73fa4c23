/*
 * Scales one font glyph up to a square of colour indices, testing its bits afresh for each pixel.
 */
#include "core/render/icon.h"

namespace {

constexpr uint32_t EYE = 1;

} // namespace

bool icon_cell_is_eye(int x, int y)
{
    return x >= 1 && x <= 8 && y >= 1 && y <= 8 && (font_8x8[EYE * 8 + y - 1] & (0x80 >> (x - 1)));
}

void icon_draw(int size, int cell, uint8_t* pixels)
{
    // An odd leftover pixel goes right and below: size 33, cell 3 gives margin 1.
    const int margin = (size - cell * ICON_CELLS) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int column = x - margin, row = y - margin;
            // With cell 0 the bounds fail first, so nothing divides by zero.
            const bool eye = column >= 0 && row >= 0 && column < cell * ICON_CELLS && row < cell * ICON_CELLS &&
                             icon_cell_is_eye(column / cell, row / cell);
            pixels[y * size + x] = eye ? ICON_EYE : ICON_BACKGROUND;
        }
}
