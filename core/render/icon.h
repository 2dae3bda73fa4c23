// Pelk's icon: the eye of the title corner's glyph, in the chrome's highlight
// on the text background, with one cell of background around its 8x8 cells.
// The icon tool draws the packages' and the page's icons of it, the window
// its own.
#pragma once
#include "core/render/chrome.h"
#include "core/render/draw.h"

#include <cstdint>

constexpr int ICON_CELLS = 10;
constexpr uint8_t ICON_BACKGROUND = TEXT_BACKGROUND;
constexpr uint8_t ICON_EYE = HIGHLIGHT;

// Whether the cell at x, y (0 to ICON_CELLS - 1) is the eye's.
bool icon_cell_is_eye(int x, int y);
// The icon at size x size pixels, a colour index a pixel, row by row: its
// cells of cell x cell pixels (size / ICON_CELLS at most, for the largest
// eye), a whole number so that the eye stays crisp at any size, in the
// middle; what they leave is background, around them.
void icon_draw(int size, int cell, uint8_t* pixels);
