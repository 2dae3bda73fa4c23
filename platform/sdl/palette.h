// The fixed 256-colour window palette: the VGA default palette, 6-bit levels
// widened to 8 bits. Free of SDL so tools can map colour indices to RGB.
#pragma once
#include <array>
#include <cstdint>

// Same layout as SDL_Color: red, green, blue, unused (always 0).
struct PaletteEntry {
    uint8_t r, g, b, unused;
};

extern const std::array<PaletteEntry, 256> screen_palette;
