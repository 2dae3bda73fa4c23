#include "core/render/draw.h"

// Placeholder face: only the digits, A-F and "." so far.
const uint8_t font_8x8[FONT_GLYPHS * 8] = {};
