// Runs of glyph cells: a run must look exactly like its cells drawn one by one
// in order, each later cell over the one before, at every advance, length and
// position, also where a run is longer than the 40 cells composed at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/formats/formats.h"
#include "core/render/draw.h"
#include "platform/memory/memory_platform.h"

namespace {

constexpr uint8_t FILL = 0xEE;

using Screen = std::vector<uint8_t>; // 320 x 200 colour indices, row after row

// One cell painted pixel by pixel from the font's bits, off-screen pixels
// dropped one by one; codes without a glyph show the box of 127.
void paint_cell(Screen& screen, int32_t x, int32_t y, const GlyphCell& cell)
{
    const uint8_t* rows = font_8x8 + 8 * (cell.code < FONT_GLYPHS ? cell.code : 127);
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c)
            if (x + c >= 0 && x + c < SCREEN_WIDTH && y + r >= 0 && y + r < SCREEN_HEIGHT)
                screen[size_t(y + r) * SCREEN_WIDTH + size_t(x + c)] = (rows[r] >> (7 - c)) & 1 ? cell.fg : cell.bg;
}

Screen drawn()
{
    Screen screen(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT);
    memory_logical_screen(screen.data());
    return screen;
}

// Cells of varied codes (glyphs with and without ink, and codes past 127)
// in colours that differ from cell to cell.
std::vector<GlyphCell> cells_of(int32_t count)
{
    std::vector<GlyphCell> cells;
    for (int32_t i = 0; i < count; ++i)
        cells.push_back({uint8_t(33 + i * 37 % 220), uint8_t(1 + i % 11), uint8_t(120 + i % 7)});
    return cells;
}

struct GlyphRunCase {
    int32_t x;
    int32_t y;
    int32_t advance;
    int32_t count;
};

void PrintTo(const GlyphRunCase& c, std::ostream* out)
{
    *out << c.count << " cells " << c.advance << " apart from (" << c.x << ", " << c.y << ")";
}

class glyph_run : public ::testing::TestWithParam<GlyphRunCase> {
protected:
    void SetUp() override
    {
        spread_init();
        memory_platform_reset(MEMORY_SURFACE_WIDTH, FILL);
    }
};

TEST_P(glyph_run, LooksLikeItsCellsDrawnOneByOne)
{
    const GlyphRunCase run = GetParam();
    const std::vector<GlyphCell> cells = cells_of(run.count);
    Screen expected(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, FILL);
    for (int32_t i = 0; i < run.count; ++i)
        paint_cell(expected, run.x + i * run.advance, run.y, cells[size_t(i)]);

    draw_glyph_run(run.x, run.y, run.advance, cells.data(), run.count);
    EXPECT_EQ(drawn(), expected);
}

// x, y, advance, count
INSTANTIATE_TEST_SUITE_P(cases, glyph_run,
                         ::testing::Values(GlyphRunCase{0, 0, 8, 1}, GlyphRunCase{0, 8, 8, 6},
                                           GlyphRunCase{-1, 8, 7, 7}, GlyphRunCase{100, 100, 7, 7},
                                           GlyphRunCase{0, 192, 8, 40}, GlyphRunCase{0, 50, 8, 41},
                                           // the second 40 cells on screen, the first off to the left
                                           GlyphRunCase{-300, 50, 8, 70}, GlyphRunCase{-250, 60, 7, 80},
                                           GlyphRunCase{-100, 70, 3, 95}, GlyphRunCase{-8, 90, 1, 50},
                                           // cut at the right, top and bottom, or wholly off screen
                                           GlyphRunCase{300, 30, 8, 5}, GlyphRunCase{313, 30, 7, 3},
                                           GlyphRunCase{40, -3, 8, 5}, GlyphRunCase{40, 196, 7, 5},
                                           GlyphRunCase{-20, 120, 5, 2}, GlyphRunCase{320, 120, 8, 3},
                                           GlyphRunCase{0, 200, 8, 3}, GlyphRunCase{0, -8, 8, 3}));

TEST(glyph_run_lock, AnEmptyRunDrawsNothingAndLocksNothing)
{
    memory_platform_reset(MEMORY_SURFACE_WIDTH, FILL);
    const std::vector<GlyphCell> cells = cells_of(3);
    draw_glyph_run(10, 10, 8, cells.data(), 0);
    draw_glyph_run(10, 10, 8, cells.data(), -5);
    EXPECT_FALSE(memory_locked());
    EXPECT_EQ(memory_lock_count(), 0u);
    EXPECT_EQ(drawn(), Screen(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, FILL));
}

TEST(glyph_run_lock, ARunOffScreenStillBeginsDrawingOnce)
{
    memory_platform_reset(MEMORY_SURFACE_WIDTH, FILL);
    const std::vector<GlyphCell> cells = cells_of(50);
    draw_glyph_run(0, 300, 8, cells.data(), 50);
    EXPECT_TRUE(memory_locked());
    EXPECT_EQ(memory_lock_count(), 1u);
    EXPECT_EQ(drawn(), Screen(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, FILL));
}

} // namespace
