#include "platform/sdl/palette.h"

#include <array>

namespace {

constexpr uint8_t widen(uint8_t level) { return uint8_t(level * 255 / 63); }

// The 16 text-mode colours, as 6-bit (R, G, B).
constexpr uint8_t text_colours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

constexpr uint8_t grey_levels[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Nine rings of 24 hues from entry 32 on; each ring's levels lo, m1, m2, m3, hi.
constexpr uint8_t ring_levels[9][5] = {
    {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// Hue k of a ring as level indices (0 = lo .. 4 = hi) of R, G, B: once around
// the colour wheel from blue, one component moving at a time.
constexpr uint8_t ring_hues[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
    {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
    {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
    {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

constexpr std::array<PaletteEntry, 256> build_palette()
{
    std::array<PaletteEntry, 256> p{};
    for (int i = 0; i < 16; ++i)
        p[i] = {widen(text_colours[i][0]), widen(text_colours[i][1]), widen(text_colours[i][2]), 0};
    for (int i = 0; i < 16; ++i) {
        uint8_t v = widen(grey_levels[i]);
        p[16 + i] = {v, v, v, 0};
    }
    for (int ring = 0; ring < 9; ++ring)
        for (int k = 0; k < 24; ++k) {
            const uint8_t* levels = ring_levels[ring];
            const uint8_t* hue = ring_hues[k];
            p[32 + 24 * ring + k] = {widen(levels[hue[0]]), widen(levels[hue[1]]), widen(levels[hue[2]]), 0};
        }
    return p; // 248-255 stay black
}

} // namespace

constexpr std::array<PaletteEntry, 256> screen_palette = build_palette();

static_assert(screen_palette[6].r == 170 && screen_palette[6].g == 85 && screen_palette[6].b == 0);
static_assert(screen_palette[33].r == 64 && screen_palette[33].g == 0 && screen_palette[33].b == 255);
static_assert(screen_palette[92].r == 255 && screen_palette[92].g == 255 && screen_palette[92].b == 182);
static_assert(screen_palette[112].r == 113 && screen_palette[112].g == 0 && screen_palette[112].b == 0);
static_assert(screen_palette[184].r == 64 && screen_palette[184].g == 0 && screen_palette[184].b == 0);
static_assert(screen_palette[247].r == 44 && screen_palette[247].g == 48 && screen_palette[247].b == 64);
