// Row output and the drawing primitives on the in-memory surface: clipping at
// every edge of the logical screen, all four window bytes of each logical
// pixel, glyph colouring, and the lazy lock and present.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/formats/formats.h"
#include "core/render/draw.h"
#include "platform/memory/memory_platform.h"

namespace {

// What the surface holds before drawing; no test draws in this colour.
constexpr uint8_t FILL = 0xEE;
// A window surface with 64 bytes past each row's 640, which must stay FILL.
constexpr uint32_t WIDE_PITCH = 704;

using Screen = std::vector<uint8_t>; // 320 x 200 colour indices, row after row

// The expected screen starts as the picture memory_platform_reset leaves behind, 64000 pixels of
// FILL. A test then puts only what should be drawn, so a stray pixel anywhere fails the comparison
// as surely as a missing one.
Screen untouched() { return Screen(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, FILL); }

// Sets a logical pixel of the expected screen; off-screen pixels are dropped
// one by one, independently of how the code under test clips runs.
void put(Screen& screen, int32_t x, int32_t y, uint8_t colour)
{
    // Both coordinates are tested before the index is formed. An x of 320 would otherwise land in
    // column 0 of the next row, and a negative coordinate would wrap to a huge size_t.
    if (x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT)
        screen[size_t(y) * SCREEN_WIDTH + size_t(x)] = colour;
}

// A glyph as drawn: '#' is fg, '.' is bg.
using Art = std::vector<std::string>;
// Art may hang over an edge of the screen, since put drops what lies outside. The '.' cells are
// written as well, because a glyph covers its whole cell and not just its strokes.
void put_art(Screen& screen, int32_t x, int32_t y, const Art& art, uint8_t fg, uint8_t bg)
{
    for (size_t r = 0; r < art.size(); ++r)
        for (size_t c = 0; c < art[r].size(); ++c)
            put(screen, x + int32_t(c), y + int32_t(r), art[r][c] == '#' ? fg : bg);
}

// A glyph from its eight row bytes, most significant bit leftmost.
void put_rows(Screen& screen, int32_t x, int32_t y, const uint8_t rows[8], uint8_t fg, uint8_t bg)
{
    // Shifting left by c brings bit 7 - c under the mask 0x80. A row of 0x18 therefore sets
    // columns 3 and 4 and leaves the other six in bg.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            put(screen, x + c, y + r, (rows[r] << c) & 0x80 ? fg : bg);
}

// The same shape as entry 8 of hex_rows further down: ".#####.." is 0x7C and "##...##." is 0xC6.
const Art EIGHT = {
    ".#####..",
    "##...##.",
    "##...##.",
    ".#####..",
    "##...##.",
    "##...##.",
    ".#####..",
    "........",
};

// The shape expected for code 127 and for the sampled codes from 128 up to 255.
const Art BOX = {
    ".#####..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#####..",
    "........",
};

// Every byte of the window surface: each logical pixel as a 2x2 block, and
// the bytes past column 639 of each row still FILL.
::testing::AssertionResult surface_shows(const Screen& want)
{
    // The surface is read directly, so the comparison works whether or not it is still locked; the
    // callers check it without presenting first.
    const uint8_t* surface = memory_surface();
    const uint32_t pitch = memory_pitch();
    for (uint32_t wy = 0; wy < MEMORY_SURFACE_HEIGHT; ++wy)
        for (uint32_t wx = 0; wx < pitch; ++wx) {
            // Halving both window coordinates maps four bytes to one logical pixel: (638, 0),
            // (639, 0), (638, 1) and (639, 1) are all compared with want[319]. From column 640 on,
            // the first test must decide, or wx / 2 would reach into the next logical row. With a
            // pitch of 640 there are no such bytes.
            const uint8_t expected = wx < MEMORY_SURFACE_WIDTH ? want[(wy / 2) * SCREEN_WIDTH + wx / 2] : FILL;
            const uint8_t got = surface[size_t(wy) * pitch + wx];
            // The first wrong byte ends the comparison, so a failure names one position instead of
            // flooding the log.
            if (got != expected)
                return ::testing::AssertionFailure() << "window byte (" << wx << ", " << wy << ") of logical pixel ("
                                                     << wx / 2 << ", " << wy / 2 << ") is " << int(got) << ", want "
                                                     << int(expected);
        }
    return ::testing::AssertionSuccess();
}

class draw : public ::testing::Test {
protected:
    void SetUp() override
    {
        spread_init();
        // Tests rely on starting with an unlocked surface and with lock and flip counts of zero.
        // Those that loop over cases call the reset again before each case, so that one case's
        // drawing cannot hide another's.
        memory_platform_reset(WIDE_PITCH, FILL);
    }
};

// --- Row output -------------------------------------------------------------

// The run drawn: source pixels from `source` on, `drawn` of them, from column
// `column` of row y.
struct RowCase {
    const char* what;
    int32_t x, y, count;
    // Where something is drawn, column is x or 0, whichever is larger, and source is the number of
    // pixels cut off on the left. For x -3 and count 5, source is 3 and pixels 3 and 4 land in
    // columns 0 and 1. With drawn 0 the other two are not used.
    int32_t column, source, drawn;
};
// INT32_MIN is the one x whose negation does not fit in int32_t, so working out the pixels to skip
// as -x would overflow. The last 400-pixel case is cut on both sides: pixels 3 to 322 show.
const RowCase row_cases[] = {
    {"last column only", 319, 0, 5, 319, 0, 1},
    {"x 320", 320, 0, 5, 0, 0, 0},
    {"x far right", 100000, 0, 5, 0, 0, 0},
    {"starts left of the screen", -3, 10, 5, 0, 3, 2},
    {"ends at column -1", -5, 10, 5, 0, 0, 0},
    {"x at the smallest value", INT32_MIN, 10, 5, 0, 0, 0},
    {"y -1", 0, -1, 5, 0, 0, 0},
    {"y 200", 0, 200, 5, 0, 0, 0},
    {"bottom right corner", 317, 199, 5, 317, 0, 3},
    {"one pixel more than the room", 300, 20, 21, 300, 0, 20},
    {"count 0", 10, 10, 0, 0, 0, 0},
    {"negative count", 10, 10, -4, 0, 0, 0},
    {"400 pixels from 0", 0, 0, 400, 0, 0, 320},
    {"400 pixels from -3", -3, 5, 400, 0, 3, 320},
    {"inside", 100, 50, 7, 100, 0, 7},
};

TEST_F(draw, RowOutputClipsAtEveryEdge)
{
    uint8_t pixels[400];
    // Values run from 1 to 200 and then repeat, so neighbouring pixels differ and a run that
    // starts one source pixel off shows. None of them equals FILL, which is 238.
    for (int i = 0; i < 400; ++i)
        pixels[i] = uint8_t(1 + i % 200);
    // At a pitch of 640 the rows touch, while at 704 a row address computed from the visible width
    // would be wrong from the second window row on.
    for (uint32_t pitch : {MEMORY_SURFACE_WIDTH, WIDE_PITCH})
        for (const RowCase& c : row_cases) {
            SCOPED_TRACE(std::string(c.what) + ", pitch " + std::to_string(pitch));
            memory_platform_reset(pitch, FILL);
            // The row is drawn on a surface locked beforehand. The primitives tested further down
            // are called without this step.
            video_begin();
            video_draw_row(c.x, c.y, pixels, c.count);
            Screen want = untouched();
            for (int32_t j = 0; j < c.drawn; ++j)
                put(want, c.column + j, c.y, pixels[c.source + j]);
            EXPECT_TRUE(surface_shows(want));
        }
}

TEST_F(draw, BeginLocksOnceAndPresentFlipsOnlyAfterDrawing)
{
    // Nothing has been drawn yet, so there is no frame to show and the flip count must stay at 0.
    video_present();
    EXPECT_EQ(memory_flip_count(), 0u);
    video_begin();
    video_begin();
    EXPECT_TRUE(memory_locked());
    EXPECT_EQ(memory_lock_count(), 1u);
    video_present();
    // The first present has already unlocked the surface, so the second finds no frame and adds no
    // flip.
    video_present();
    EXPECT_FALSE(memory_locked());
    EXPECT_EQ(memory_flip_count(), 1u);

    // A frame of many primitives is still one lock and one flip.
    fill_span(0, 0, 200, 3);
    draw_text(0, 8, "0123", 15);
    draw_glyph(0, 16, '8', 1, 2);
    video_present();
    // The counts carry on from the first half of the test: one lock and one flip there, one of
    // each for this frame.
    EXPECT_EQ(memory_lock_count(), 2u);
    EXPECT_EQ(memory_flip_count(), 2u);
}

// --- Rectangles -------------------------------------------------------------

TEST_F(draw, EmptyRectanglesBeginOnlyWhenTheyHaveRows)
{
    const uint8_t pixels[64] = {1};
    const struct {
        int32_t width, height;
        bool begins;
    } cases[] = {{8, 0, false}, {8, -1, false}, {0, 3, true}, {-2, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        memory_platform_reset(WIDE_PITCH, FILL);
        blit_rect(10, 10, pixels, c.width, c.height);
        // The height alone decides about the lock. A width of -2 with 3 rows locks the surface and
        // still leaves it untouched, while a height of 0 or -1 does not lock it.
        EXPECT_EQ(memory_locked(), c.begins);
        EXPECT_TRUE(surface_shows(untouched()));
    }
}

TEST_F(draw, RectanglesClipRowByRow)
{
    uint8_t pixels[64];
    // Each of the 64 pixels has its own value, so a wrong row or column in the source cannot go
    // unnoticed.
    for (int i = 0; i < 64; ++i)
        pixels[i] = uint8_t(1 + i);
    // y -3 shows rows 3-7 at lines 0-4, y 196 rows 0-3 at lines 196-199.
    const struct {
        // At (-7, -7) a single pixel is left, the one of value 64 from row 7 and column 7, shown
        // at (0, 0). At (316, 196) the top left 4 x 4 pixels show. The last three places lie
        // wholly outside.
        int32_t x, y;
    } places[] = {{40, -3}, {40, 196}, {-5, 50}, {315, 50}, {316, 196}, {-7, -7}, {-8, 50}, {320, 50}, {0, 200}};
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        memory_platform_reset(WIDE_PITCH, FILL);
        blit_rect(p.x, p.y, pixels, 8, 8);
        Screen want = untouched();
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                put(want, p.x + c, p.y + r, pixels[8 * r + c]);
        EXPECT_TRUE(surface_shows(want));
    }
}

// --- Spans ------------------------------------------------------------------

TEST_F(draw, SpansClipChunkByChunk)
{
    const struct {
        const char* what;
        int32_t x, y, length;
        uint32_t colour;
        // Both ends are inclusive, which makes 1, 0 an empty run for the loop below. For x 250 the
        // first chunk covers 250 to 313 and the second would cover 314 to 349, of which 314 to 319
        // show.
        int32_t first, last; // columns drawn, first > last for none
    } cases[] = {
        {"100 at 250: chunk of 64, then 6 of 36 visible", 250, 30, 100, 9, 250, 319},
        {"three chunks", 0, 31, 130, 9, 0, 129},
        {"starts left of the screen", -30, 32, 100, 9, 0, 69},
        {"wholly left", -200, 33, 200, 9, 1, 0},
        {"past the bottom", 0, 200, 50, 9, 1, 0},
        {"only the low 8 bits of the colour", 10, 34, 5, 0x1A5, 10, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        memory_platform_reset(WIDE_PITCH, FILL);
        fill_span(c.x, c.y, c.length, c.colour);
        // The lock is expected even where no pixel shows, as for the spans wholly left of the
        // screen or below it; only a length under 1 avoids it.
        EXPECT_TRUE(memory_locked());
        Screen want = untouched();
        for (int32_t x = c.first; x <= c.last; ++x)
            put(want, x, c.y, uint8_t(c.colour));
        EXPECT_TRUE(surface_shows(want));
    }

    for (int32_t length : {0, -1, INT32_MIN}) {
        memory_platform_reset(WIDE_PITCH, FILL);
        fill_span(10, 10, length, 9);
        EXPECT_FALSE(memory_locked()) << "length " << length;
        EXPECT_TRUE(surface_shows(untouched()));
    }
}

// --- Glyphs and text --------------------------------------------------------

TEST_F(draw, GlyphsClipAtTheEdges)
{
    // x -1 shows columns 1-7 at 0-6, x 316 columns 0-3 at 316-319, x 320 nothing.
    const struct {
        int32_t x, y;
    } places[] = {{100, 50}, {-1, 50}, {316, 50}, {320, 50}, {-8, 50}, {100, -5}, {100, 196}, {100, 200}};
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        memory_platform_reset(WIDE_PITCH, FILL);
        draw_glyph(p.x, p.y, '8', 15, 4);
        Screen want = untouched();
        put_art(want, p.x, p.y, EIGHT, 15, 4);
        EXPECT_TRUE(surface_shows(want));
    }
}

TEST_F(draw, GlyphColouring)
{
    const struct {
        const char* what;
        uint32_t code, fg, bg;
        // A reference to one of the namespace-level shapes, which outlive the table. The wanted
        // colours stand apart from fg and bg because those may be wider than a byte: 0x10F must
        // draw as 15 and 0x204 as 4.
        const Art& art;
        uint8_t want_fg, want_bg;
    } cases[] = {
        {"a digit", '8', 92, 112, EIGHT, 92, 112},
        {"largest fg ^ bg", '8', 0xFF, 0x00, EIGHT, 0xFF, 0x00},
        {"fg below bg", '8', 0x00, 0xFF, EIGHT, 0x00, 0xFF},
        {"only the low 8 bits of code and colours", 0x100 + '8', 0x10F, 0x204, EIGHT, 15, 4},
        {"the box", 127, 28, 24, BOX, 28, 24},
        {"code 128 shows the box", 128, 28, 24, BOX, 28, 24},
        {"code 200 shows the box", 200, 28, 24, BOX, 28, 24},
        {"code 255 shows the box", 255, 28, 24, BOX, 28, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        memory_platform_reset(WIDE_PITCH, FILL);
        draw_glyph(60, 60, c.code, c.fg, c.bg);
        Screen want = untouched();
        put_art(want, 60, 60, c.art, c.want_fg, c.want_bg);
        EXPECT_TRUE(surface_shows(want));
    }
}

// Blank codes draw a block of bg, and with fg equal to bg every code does.
TEST_F(draw, GlyphsOfOneColourAreBlocks)
{
    // The third case takes in the codes with strokes too, whose shape must vanish when both
    // colours are 77.
    const struct {
        uint32_t first, last, fg, bg;
    } cases[] = {{0, 0, 15, 9}, {32, 32, 15, 9}, {0, 255, 77, 77}};
    for (const auto& c : cases) {
        SCOPED_TRACE("codes " + std::to_string(c.first) + " to " + std::to_string(c.last));
        memory_platform_reset(WIDE_PITCH, FILL);
        Screen want = untouched();
        for (uint32_t code = c.first; code <= c.last; ++code) {
            // Codes are laid out 40 to a line in cells of 8 pixels, so none overlap and all fit:
            // code 255 lands at x 120, y 48. One comparison after the loop then also catches a
            // glyph that spills into its neighbour's cell.
            const int32_t x = int32_t(code % 40) * 8, y = int32_t(code / 40) * 8;
            draw_glyph(x, y, code, c.fg, c.bg);
            for (int r = 0; r < 8; ++r)
                for (int k = 0; k < 8; ++k)
                    put(want, x + k, y + r, uint8_t(c.bg));
        }
        EXPECT_TRUE(surface_shows(want));
    }
}

TEST_F(draw, EmptyTextDoesNotBegin)
{
    draw_text(0, 0, "", 15);
    EXPECT_FALSE(memory_locked());
    EXPECT_EQ(memory_lock_count(), 0u);
}

// 41 characters from x 0: 40 show, the 41st lies wholly at x 320.
TEST_F(draw, TextRunsOffTheRightEdge)
{
    // Expected shapes of 0 to 9 and A to F, indexed by digit value and written out here so that
    // the test does not take them from the code it checks.
    static const uint8_t hex_rows[16][8] = {
        {0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0x00}, {0x18, 0x38, 0x18, 0x18, 0x18, 0x18, 0x3C, 0x00},
        {0x7C, 0xC6, 0x06, 0x3C, 0x60, 0xC0, 0xFE, 0x00}, {0x7C, 0xC6, 0x06, 0x3C, 0x06, 0xC6, 0x7C, 0x00},
        {0x1C, 0x3C, 0x6C, 0xCC, 0xFE, 0x0C, 0x0C, 0x00}, {0xFE, 0xC0, 0xFC, 0x06, 0x06, 0xC6, 0x7C, 0x00},
        {0x3C, 0x60, 0xC0, 0xFC, 0xC6, 0xC6, 0x7C, 0x00}, {0xFE, 0x06, 0x0C, 0x18, 0x30, 0x30, 0x30, 0x00},
        {0x7C, 0xC6, 0xC6, 0x7C, 0xC6, 0xC6, 0x7C, 0x00}, {0x7C, 0xC6, 0xC6, 0x7E, 0x06, 0x0C, 0x78, 0x00},
        {0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}, {0xFC, 0xC6, 0xC6, 0xFC, 0xC6, 0xC6, 0xFC, 0x00},
        {0x3C, 0x66, 0xC0, 0xC0, 0xC0, 0x66, 0x3C, 0x00}, {0xF8, 0xCC, 0xC6, 0xC6, 0xC6, 0xCC, 0xF8, 0x00},
        {0xFE, 0xC0, 0xC0, 0xF8, 0xC0, 0xC0, 0xFE, 0x00}, {0xFE, 0xC0, 0xC0, 0xF8, 0xC0, 0xC0, 0xC0, 0x00},
    };
    const std::string digits = "0123456789ABCDEF";
    // Three times sixteen digits give 48 characters, cut to 41. The last one has index 40, which
    // is 8 modulo 16, so an '8' falls off the edge.
    const std::string text = (digits + digits + digits).substr(0, 41);
    draw_text(0, 100, text.c_str(), 92);
    Screen want = untouched();
    // Characters advance by 8 pixels, so index 39 fills columns 312 to 319 and put drops the whole
    // of index 40. draw_text is given no background, hence TEXT_BACKGROUND for the cells.
    for (int32_t i = 0; i < 41; ++i)
        put_rows(want, 8 * i, 100, hex_rows[i % 16], 92, TEXT_BACKGROUND);
    EXPECT_TRUE(surface_shows(want));
}

} // namespace
