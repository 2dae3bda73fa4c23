// The screen chrome: placement and colours of every piece, compared over the
// whole screen so that nothing is drawn outside its area.
#include "core/render/chrome.h"
#include "core/render/draw.h"
#include "tests/support/fixed_glyphs.h"
#include "tests/support/view_fixture.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace view_test;

// Makes a format of a mode current at the given width.
void make_current(ViewMode view_mode, uint32_t format, uint32_t width)
{
    mode = view_mode;
    if (view_mode == MODE_TILE) {
        current_tile_format = format;
        // The width is kept in the format's table entry, not passed along: calls such as
        // draw_status() take no width and find it through the mode and the current index set here.
        tile_formats[format].width = width;
    } else {
        current_raw_format = format;
        raw_formats[format].width = width;
    }
}

// Gives the eight row bytes of a code's glyph. Codes of 128 and up all share glyph 127, so 0xC3
// and 0xA9 look the same. A glyph listed in fixed_glyphs is compared with that fixed shape. The
// others come from font_8x8 itself, so for them the tests check place and colour but not the
// shape.
const uint8_t* glyph_rows(uint8_t code)
{
    const uint8_t lookup = code >= 128 ? 127 : code;
    for (const FixedGlyph& g : fixed_glyphs)
        if (g.code == lookup)
            return g.rows;
    return font_8x8 + 8 * lookup;
}

// Paints all 64 pixels, background included, with bit 7 of each row leftmost. Clipping is done per
// pixel, so a glyph at x -1 loses just its left column.
void paint_glyph(Screen& screen, int32_t x, int32_t y, uint8_t code, uint8_t fg, uint8_t bg)
{
    const uint8_t* rows = glyph_rows(code);
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c)
            if (x + c >= 0 && x + c < SCREEN_WIDTH && y + r >= 0 && y + r < SCREEN_HEIGHT)
                at(screen, x + c, y + r) = (rows[r] >> (7 - c)) & 1 ? fg : bg;
}

// The cast to uint8_t matters where char is signed: byte 0xE9 must arrive as code 233, not as a
// negative number.
void paint_text(Screen& screen, int32_t x, int32_t y, const std::string& text, uint8_t fg, uint8_t bg = 112)
{
    for (size_t i = 0; i < text.size(); ++i)
        paint_glyph(screen, x + 8 * int32_t(i), y, uint8_t(text[i]), fg, bg);
}

// Clips in x only, so y has to be a row of the screen. A length of zero or less paints nothing,
// which the margin test relies on for wide pictures.
void paint_span(Screen& screen, int32_t x, int32_t y, int32_t length, uint8_t colour)
{
    for (int32_t i = 0; i < length; ++i)
        if (x + i >= 0 && x + i < SCREEN_WIDTH)
            at(screen, x + i, y) = colour;
}

uint8_t band_colour(uint32_t band) { return band % 2 ? 112 : 184; }

struct chrome : ViewFixture {
    // The address column as Pelk describes it, band offsets summed in 64 bits.
    void paint_address_column(Screen& screen, uint32_t offset, uint32_t bytes_per_band, uint32_t band_height) const
    {
        // The loop ends only through y, so band_height must be at least 1. With height 8, band 22
        // at y 184 is the last one and band 23 would start at 192.
        for (uint32_t band = 0;; ++band) {
            const int32_t y = 8 + int32_t(band * band_height);
            if (y >= 192)
                break;
            // Widening one factor makes the whole sum 64-bit. In 32 bits a large offset could wrap
            // round to a small one and pass the test against file_size below.
            const uint64_t o = offset + uint64_t(band) * bytes_per_band;
            const uint8_t bg = band_colour(band);
            // Band 0 keeps its own colour even past the end of the file. The comparison is strict,
            // so a band starting exactly at file_size is dimmed.
            const uint8_t fg = band == 0 ? 92 : o < file_size ? 27 : 24;
            int32_t filler = y;
            // Digits need eight rows above y 192, so y 184 is the last place for them. With bands
            // of 20 rows, band 9 starts at y 188 and is plain background from its first row.
            if (y <= 184) {
                filler = y + 8;
                char text[16];
                if (o < 0x1000000) {
                    std::snprintf(text, sizeof text, "%06X", unsigned(o));
                    // Zeros before the first significant digit are dimmed; the last digit never is.
                    const size_t leading = std::strspn(text, "0");
                    // For "000800" leading is 3, so three digits are dimmed. For "000000" it is 6,
                    // and only the test i < 5 keeps the last digit in fg.
                    for (size_t i = 0; i < 6; ++i)
                        paint_glyph(screen, 8 * int32_t(i), y, uint8_t(text[i]), i < leading && i < 5 ? 24 : fg, bg);
                } else {
                    // The mask keeps 28 bits, seven hex digits: 0x12345678 is shown as 2345678.
                    std::snprintf(text, sizeof text, "%07X", unsigned(o & 0xFFFFFFF));
                    // Seven glyphs of 8 pixels squeezed to a step of 7: they start at x -1, 6 and
                    // so on up to 41. Each covers the last column of the one before, and the last
                    // glyph reaches x 48, one column past the address column.
                    for (int32_t i = 0; i < 7; ++i)
                        paint_glyph(screen, -1 + 7 * i, y, uint8_t(text[i]), fg, bg);
                }
            }
            // In bands of fewer than 8 rows that have digits this loop does nothing. The digits
            // then run into the next band, which paints over them, so bands must be painted from
            // top to bottom.
            for (int32_t r = filler; r < y + int32_t(band_height) && r < 192; ++r)
                paint_span(screen, 0, r, 48, bg);
        }
    }
};

// One band's label, given literally: its digits and the colour of each.
struct Label {
    uint32_t band;
    // Null in the unused labels of a case; the test skips those.
    const char* digits;
    uint8_t colours[7];
};

::testing::AssertionResult label_shown(const Screen& actual, const Label& label, uint32_t band_height)
{
    // Starting from the actual screen confines the comparison to this label: pixels not painted
    // below are equal by construction.
    Screen expected = actual;
    const int32_t y = 8 + int32_t(label.band * band_height);
    const uint8_t bg = band_colour(label.band);
    const bool seven = std::strlen(label.digits) == 7;
    for (int32_t i = 0; label.digits[i]; ++i)
        paint_glyph(expected, seven ? -1 + 7 * i : 8 * i, y, uint8_t(label.digits[i]), label.colours[i], bg);
    if (seven) // the last glyph's blank column, left for the view to repaint
        for (int32_t r = 0; r < 8; ++r)
            at(expected, 48, y + r) = bg;
    return same_screen(actual, expected);
}

struct AddressCase {
    const char* name;
    uint32_t file_size;
    uint32_t offset;
    uint32_t bytes_per_band;
    uint32_t band_height;
    // May hold fewer than three, even none: bands of 3 rows cover most of their digits, so that
    // case rests on paint_address_column alone.
    Label labels[3];
};

// D is for leading zeros and for offsets at or past the end of the file, L for the other digits of
// a band inside it, H for those of band 0.
constexpr uint8_t D = 24, L = 27, H = 92;

// name, file size, offset, bytes per band, band height, labels checked
const AddressCase address_cases[] = {
    {"start of an empty file", 0, 0, 2048, 8,
     {{0, "000000", {D, D, D, D, D, H}}, {1, "000800", {D, D, D, D, D, D}}, {22, "00B000", {D, D, D, D, D, D}}}},
    {"raw byte 256 on 10,000 bytes", 10000, 0, 2048, 8,
     {{1, "000800", {D, D, D, L, L, L}}, {4, "002000", {D, D, L, L, L, L}}, {5, "002800", {D, D, D, D, D, D}}}},
    {"a band at exactly the end is dimmed", 0x2800, 0, 2048, 8,
     {{4, "002000", {D, D, L, L, L, L}}, {5, "002800", {D, D, D, D, D, D}}}},
    {"six digits to FFFFFF, then seven", 0x2000000, 0xFFFFFF, 2048, 8,
     {{0, "FFFFFF", {H, H, H, H, H, H}}, {1, "10007FF", {L, L, L, L, L, L, L}}, {22, "100AFFF", {L, L, L, L, L, L, L}}}},
    {"seven digits from 0x1000000", 0x2000000, 0x1000000, 256, 8,
     {{0, "1000000", {H, H, H, H, H, H, H}}, {1, "1000100", {L, L, L, L, L, L, L}}, {2, "1000200", {L, L, L, L, L, L, L}}}},
    {"the top digit of eight is not shown", FILE_SIZE_LIMIT, 0x12345678, 0x10000, 8,
     {{0, "2345678", {H, H, H, H, H, H, H}}, {1, "2355678", {L, L, L, L, L, L, L}}, {2, "2365678", {L, L, L, L, L, L, L}}}},
    {"bytes per band 0 repeats the offset", 100, 0x10, 0, 8,
     {{0, "000010", {D, D, D, D, H, H}}, {1, "000010", {D, D, D, D, L, L}}, {22, "000010", {D, D, D, D, L, L}}}},
    {"bands of 12 rows have filler rows", 5000, 0x40, 1024, 12,
     {{0, "000040", {D, D, D, D, H, H}}, {4, "001040", {D, D, L, L, L, L}}, {5, "001440", {D, D, D, D, D, D}}}},
    {"a band below y 184 gets no digits", 1 << 20, 0xABC, 0x3000, 20,
     {{0, "000ABC", {D, D, D, H, H, H}}, {8, "018ABC", {D, L, L, L, L, L}}, {3, "009ABC", {D, D, L, L, L, L}}}},
    {"bands of 3 rows overlap their digits", 1 << 20, 0x123, 0x100, 3, {}},
};

// The fixture already brings in the gtest Test base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class chrome_address : public chrome, public ::testing::WithParamInterface<AddressCase> {};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

// Checks every case twice: the whole screen against the computed column, then single labels
// against literal digits and colours. The literals catch a mistake that the computation here might
// share with the code under test.
TEST_P(chrome_address, ColumnShowsEachBandsOffset)
{
    const AddressCase& c = GetParam();
    file_size = c.file_size;
    draw_address_column(c.offset, c.bytes_per_band, c.band_height);
    const Screen actual = capture_screen();
    Screen expected = sentinel_screen();
    paint_address_column(expected, c.offset, c.bytes_per_band, c.band_height);
    EXPECT_TRUE(same_screen(actual, expected));
    for (const Label& label : c.labels)
        if (label.digits) {
            EXPECT_TRUE(label_shown(actual, label, c.band_height)) << "band " << label.band << " " << label.digits;
        }
}

// gtest allows only letters, digits and underscores in these names, and the case names hold spaces
// and commas, hence test_name.
INSTANTIATE_TEST_SUITE_P(cases, chrome_address, ::testing::ValuesIn(address_cases),
                         [](const ::testing::TestParamInfo<AddressCase>& p) { return test_name(p.param.name); });

// Band offsets past 2^32 lie past the end of the file: dimmed, never taken
// for offsets near the file's start.
TEST_F(chrome, BandsPast4GiBAreDimmed)
{
    file_size = FILE_SIZE_LIMIT;
    // Band 0 shows the file's last byte. Band 1 lies 524,288 bytes further on, so every later band
    // is past the end.
    draw_address_column(FILE_SIZE_LIMIT - 1, 8 * 65536, 8);
    // Read straight from the surface from band 1 down, so this check does not depend on the sums
    // in paint_address_column.
    for (int32_t y = 16; y < 192; ++y)
        for (int32_t x = 0; x < 48; ++x)
            ASSERT_NE(memory_pixel(x, y), OFFSET_GREY) << "x " << x << ", y " << y;
    Screen expected = sentinel_screen();
    paint_address_column(expected, FILE_SIZE_LIMIT - 1, 8 * 65536, 8);
    EXPECT_TRUE(same_screen(capture_screen(), expected));
}

struct ModeColumnCase {
    ViewMode mode;
    uint32_t format;
    uint32_t width;
    // Written out, not computed. A raw band is eight pixel rows: 256 pixels of one byte give 2048.
    // A tile band is one row of tiles: at 2bpp a width of 128 is 16 tiles of 16 bytes, 256 in all.
    uint32_t bytes_per_band;
};

// mode, format index, width, bytes per band
const ModeColumnCase mode_column_cases[] = {
    {MODE_RAW, 5, 256, 2048},    {MODE_RAW, 0, 256, 256},    {MODE_RAW, 3, 300, 1200},
    {MODE_TILE, 1, 128, 256},    {MODE_TILE, 4, 256, 1024},  {MODE_TILE, 6, 136, 1088},
};

TEST_F(chrome, ColumnForModeUsesTheCurrentFormatsBand)
{
    file_size = 1 << 20;
    for (const ModeColumnCase& c : mode_column_cases) {
        // Must come before the drawing call, which is given only the offset and has to find the
        // band size through the current mode and format.
        make_current(c.mode, c.format, c.width);
        memory_platform_reset(MEMORY_SURFACE_WIDTH, SENTINEL);
        draw_address_column_for_mode(0x777);
        Screen expected = sentinel_screen();
        paint_address_column(expected, 0x777, c.bytes_per_band, 8);
        EXPECT_TRUE(same_screen(capture_screen(), expected)) << "mode " << c.mode << " format " << c.format;
    }
}

struct StripeCase {
    uint32_t width;
    uint32_t band_height;
};

TEST_F(chrome, MarginStripesFillRightOfThePictureInBands)
{
    // width, band height
    const StripeCase cases[] = {{0, 8}, {128, 8}, {200, 5}, {264, 1}, {271, 8}, {272, 8}, {300, 8}, {65536, 8}};
    for (const StripeCase& c : cases) {
        memory_platform_reset(MEMORY_SURFACE_WIDTH, SENTINEL);
        draw_margin_stripes(c.width, c.band_height);
        Screen expected = sentinel_screen();
        // The picture area is 272 columns wide, from x 48 to 319, so widths of 272 and more give a
        // length of zero or less and expect an untouched screen. With a band height of 5 the last
        // band, 36, is cut to 4 rows.
        for (int32_t j = 0; j < 184; ++j)
            paint_span(expected, 48 + int32_t(c.width), 8 + j, 272 - int32_t(c.width), band_colour(j / c.band_height));
        EXPECT_TRUE(same_screen(capture_screen(), expected)) << "width " << c.width << ", band height " << c.band_height;
    }
    // Width 271: one column at x 319, in the address column's band colours.
    memory_platform_reset(MEMORY_SURFACE_WIDTH, SENTINEL);
    draw_margin_stripes(271, 8);
    // Literal pixels, independent of paint_span and band_colour: x 318 is the picture's last
    // column, and y 192 is the first row below the stripes.
    EXPECT_EQ(memory_pixel(318, 8), SENTINEL);
    EXPECT_EQ(memory_pixel(319, 8), 184);
    EXPECT_EQ(memory_pixel(319, 15), 184);
    EXPECT_EQ(memory_pixel(319, 16), 112);
    EXPECT_EQ(memory_pixel(319, 191), 184); // band 22
    EXPECT_EQ(memory_pixel(319, 192), SENTINEL);
}

struct StatusCase {
    ViewMode mode;
    uint32_t format;
    uint32_t width;
    const char* text;
};

TEST_F(chrome, StatusShowsNameAndWidthIn24Cells)
{
    // mode, format index, width, the 24 cells
    const StatusCase cases[] = {
        {MODE_RAW, 5, 256, "[raw:byte]          256w"},
        {MODE_TILE, 4, 16384, "[8x8:4bpp Genesis]16384w"},
        {MODE_RAW, 0, 65536, "[raw:1bpp hi]     65536w"},
        {MODE_RAW, 5, 99999, "[raw:byte]        99999w"},
        {MODE_RAW, 5, 100000, "[raw:byte]        99999w"},
        {MODE_RAW, 5, 0xFFFFFFFF, "[raw:byte]        99999w"},
        {MODE_RAW, 5, 1, "[raw:byte]            1w"},
        {MODE_TILE, 1, 8, "[8x8:2bpp SNES]       8w"},
        {MODE_TILE, 6, 128, "[8x8:8bpp SNES]     128w"},
    };
    // The name starts at the left and the width ends at the right, with five cells for digits and
    // one for the w. The longest name here takes 18 cells, so with 16384w the line is exactly
    // full. Widths above 99999 show as 99999.
    for (const StatusCase& c : cases) {
        ASSERT_EQ(std::strlen(c.text), 24u);
        make_current(c.mode, c.format, c.width);
        memory_platform_reset(MEMORY_SURFACE_WIDTH, SENTINEL);
        draw_status();
        Screen expected = sentinel_screen();
        // 24 cells of 8 pixels from x 128 end exactly at the right edge of the screen.
        paint_text(expected, 128, 192, c.text, 28);
        EXPECT_TRUE(same_screen(capture_screen(), expected)) << c.text;
    }
}

struct NameCase {
    const char* name;
    bool shortened;
    const char* shown; // from x 0, or from x 16 after ".."
};

TEST_F(chrome, FileNameFitsFifteenCells)
{
    // name, shortened, the characters shown
    const NameCase cases[] = {
        {"", false, ""},
        {"a", false, "a"},
        {"fifteen_chars.b", false, "fifteen_chars.b"},
        {"sixteen_chars.bi", true, "teen_chars.bi"},
        {"/home/user/games/title.sfc", true, "mes/title.sfc"},
        {"caf\xC3\xA9.bin", false, "caf\xC3\xA9.bin"},
        {"dir/\x80\xFF long name \xE9t\xE9.rom", true, " name \xE9t\xE9.rom"},
    };
    // Lengths count bytes, not characters: the two bytes of a UTF-8 letter take two cells. A name
    // of 16 bytes is already too long and becomes two dots and its last 13 bytes, 15 cells again.
    for (const NameCase& c : cases) {
        memory_platform_reset(MEMORY_SURFACE_WIDTH, SENTINEL);
        draw_file_name(c.name);
        Screen expected = sentinel_screen();
        // The background spans 16 cells, one more than a name can fill, and is expected for an
        // empty name too.
        for (int32_t r = 192; r < 200; ++r)
            paint_span(expected, 0, r, 128, 112);
        if (c.shortened) {
            ASSERT_EQ(std::strlen(c.shown), 13u) << c.name;
            paint_text(expected, 0, 192, "..", 25);
            paint_text(expected, 16, 192, c.shown, 92);
        } else {
            paint_text(expected, 0, 192, c.shown, 92);
        }
        EXPECT_TRUE(same_screen(capture_screen(), expected)) << c.name;
    }
}

TEST_F(chrome, TitleCornerAndRuler)
{
    draw_title_corner();
    draw_ruler();
    Screen expected = sentinel_screen();
    // The escapes stay in a literal of their own, because \x takes in every hex digit that follows
    // and would swallow the start of a version number.
    paint_text(expected, 0, 0, "\x01\x01" PELK_VERSION " ", 184);
    // One character per 8 pixels: every fourth cell shows the low hex digit of its number, so cell
    // 16 is 0 again. 34 cells fill x 48 to 319.
    const std::string ruler = "0...4...8...C...0...4...8...C...0.";
    ASSERT_EQ(ruler.size(), 34u);
    // The backgrounds alternate the other way round from band_colour: cell 0 has 112, while band 0
    // has 184.
    for (int32_t n = 0; n < 34; ++n)
        paint_glyph(expected, 48 + 8 * n, 0, uint8_t(ruler[size_t(n)]), ruler[size_t(n)] == '.' ? 24 : 26,
                    n % 2 ? 184 : 112);
    EXPECT_TRUE(same_screen(capture_screen(), expected));
}

} // namespace
