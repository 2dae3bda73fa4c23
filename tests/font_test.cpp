// The font's fixed glyphs and the spacing that keeps text readable at 8x8.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/render/draw.h"
#include "tests/support/fixed_glyphs.h"

namespace {

const uint8_t* glyph(uint32_t code) { return font_8x8 + 8 * code; }

// Column 7 of every row, and row 7.
bool uses_column_7(const uint8_t* g)
{
    uint8_t any = 0;
    for (int r = 0; r < 8; ++r) any |= g[r];
    return (any & 0x01) != 0;
}
bool uses_row_7(const uint8_t* g) { return g[7] != 0; }

TEST(font, FixedGlyphsHaveTheirExactRows)
{
    for (const FixedGlyph& e : fixed_glyphs) {
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(glyph(e.code)[r], e.rows[r]) << "code " << e.code << " row " << r;
    }
}

// code, reaches column 7, reaches row 7: the printable glyphs allowed past
// the spacing gap. Every other printable glyph leaves both blank.
struct SpacingException {
    uint32_t code;
    bool column_7;
    bool row_7;
};
const SpacingException spacing_exceptions[] = {
    {'*', true, false},  {'_', true, true},   {',', false, true},
    {';', false, true},  {'Q', false, true},  {'g', false, true},
    {'p', false, true},  {'q', false, true},  {'y', false, true},
};

TEST(font, PrintableGlyphsKeepTheGapUnlessTheyAreExceptions)
{
    for (uint32_t code = 33; code <= 126; ++code) {
        bool column_7 = false, row_7 = false;
        for (const SpacingException& s : spacing_exceptions) {
            if (s.code == code) {
                column_7 = s.column_7;
                row_7 = s.row_7;
            }
        }
        // The exceptions must really reach into the gap, or they would not
        // read as a descender or a full-width mark.
        EXPECT_EQ(uses_column_7(glyph(code)), column_7) << "code " << code;
        EXPECT_EQ(uses_row_7(glyph(code)), row_7) << "code " << code;
    }
}

TEST(font, PrintableGlyphsAreDrawnAndAllDifferent)
{
    static const uint8_t blank[8] = {};
    for (uint32_t code = 33; code <= 126; ++code) {
        EXPECT_NE(std::memcmp(glyph(code), blank, 8), 0) << "code " << code << " is blank";
        for (uint32_t other = 33; other < code; ++other)
            EXPECT_NE(std::memcmp(glyph(code), glyph(other), 8), 0)
                << "codes " << other << " and " << code << " look the same";
    }
}

TEST(font, LogoAndSymbolsAreDrawn)
{
    static const uint8_t blank[8] = {};
    for (uint32_t code = 1; code <= 31; ++code)
        EXPECT_NE(std::memcmp(glyph(code), blank, 8), 0) << "code " << code << " is blank";
}

} // namespace
