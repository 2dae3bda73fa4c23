// The demo file: every picture comes back out of Pelk's own decoders at the
// offset and width that the README tells a newcomer to use.
#include "core/formats/formats.h"
#include "core/viewer/viewer.h"
#include "tests/support/view_fixture.h"
#include "tools/demo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class DemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { spread_init(); }
    // Must stay declared before file, which is built from it: members are initialised in the order
    // of their declaration.
    const std::vector<DemoSection> sections = demo_sections();
    const std::vector<uint8_t> file = demo_file(sections);
};

// The format number is an index into one of two tables, so it means nothing without the tile flag.
std::string format_name(const DemoSection& section)
{
    return section.tile ? tile_formats[section.format].name : raw_formats[section.format].name;
}

// The picture as the format's decoder sees the file from the section's offset.
std::vector<uint8_t> decode(const DemoSection& section, const std::vector<uint8_t>& file)
{
    const DemoPicture& picture = section.picture;
    // Filled with 0xEE so that a pixel the decoder never writes does not pass for colour 0.
    std::vector<uint8_t> pixels(picture.pixels.size(), 0xEE);
    const uint8_t* source = file.data() + section.offset;
    if (!section.tile) {
        // The step from row to row comes from the format's table entry, not from the picture, so a
        // picture of another width would come out skewed. That is why the test compares the two
        // widths as well.
        const RawFormat& format = raw_formats[section.format];
        for (uint32_t y = 0; y < picture.height; ++y)
            format.decode(source + size_t(y) * row_bytes_of(format), &pixels[size_t(y) * picture.width], picture.width);
        return pixels;
    }
    const TileFormat& format = tile_formats[section.format];
    uint8_t tile[64];
    // Only whole tiles are decoded; pixels beyond the last multiple of 8 would keep the fill
    // value.
    for (uint32_t ty = 0; ty < picture.height / 8; ++ty)
        for (uint32_t tx = 0; tx < picture.width / 8; ++tx) {
            format.decode(source + size_t(ty) * row_bytes_of(format) + size_t(tx) * format.bytes_per_tile, tile);
            // Puts the tile's 64 pixels in their place in the picture. With a width of 128, row 3,
            // column 5 of tile (2, 1) goes to row 11, column 21, which is index 1429.
            for (uint32_t r = 0; r < 8; ++r)
                for (uint32_t k = 0; k < 8; ++k)
                    pixels[size_t(8 * ty + r) * picture.width + 8 * tx + k] = tile[8 * r + k];
        }
    return pixels;
}

TEST_F(DemoTest, EveryPictureDecodesBackAtItsOffsetAndStartingWidth)
{
    for (const DemoSection& section : sections) {
        SCOPED_TRACE(format_name(section));
        const uint32_t width = section.tile ? tile_formats[section.format].width : raw_formats[section.format].width;
        EXPECT_EQ(section.picture.width, width);
        EXPECT_EQ(section.picture.height % 8, 0u);
        EXPECT_EQ(decode(section, file), section.picture.pixels);
    }
}

TEST_F(DemoTest, SectionsAreAlignedInOrderAndApart)
{
    EXPECT_EQ(sections.front().offset, 0u);
    EXPECT_FALSE(sections.front().tile);
    EXPECT_EQ(sections.front().format, current_raw_format) << "offset 0 is what the start view shows";
    for (size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(format_name(sections[i]));
        EXPECT_EQ(sections[i].offset % DEMO_ALIGN, 0u);
        // The bytes up to the next offset are this section's alone, then zeros.
        const uint32_t next = i + 1 < sections.size() ? sections[i + 1].offset : uint32_t(file.size());
        // Strictly less, so the offsets rise and no section is empty; the last one is measured
        // against the end of the file.
        ASSERT_LT(sections[i].offset, next);
        // In a file made of this section alone it still lies at its own offset, so both files can
        // be compared at the same index.
        const std::vector<uint8_t> alone = demo_file({sections[i]});
        ASSERT_LE(alone.size(), next);
        for (uint32_t at = sections[i].offset; at < next; ++at)
            ASSERT_EQ(file[at], at < alone.size() ? alone[at] : 0) << "at " << at;
    }
    EXPECT_LT(file.size(), 100u * 1024);
}

// The rows of the README's table of the demo file.
std::vector<std::string> readme_rows()
{
    std::ifstream readme(PELK_SOURCE_DIR "/README.md");
    // Not ASSERT, which needs a function returning void. If the file cannot be read, the list
    // stays empty and the row counts in the tests fail too.
    EXPECT_TRUE(readme) << "README.md";
    std::vector<std::string> rows;
    // Only lines that begin with this text count, which leaves out the table's heading and the
    // line under it.
    for (std::string line; std::getline(readme, line);)
        if (line.rfind("| `0x", 0) == 0)
            rows.push_back(line);
    return rows;
}

// Each section has a row in the README's table with its offset, format and picture.
TEST_F(DemoTest, ReadmeListsEverySection)
{
    const std::vector<std::string> rows = readme_rows();
    // The loop below finds missing rows; the count also catches a row left over from a section
    // that no longer exists.
    EXPECT_EQ(rows.size(), sections.size());
    for (const DemoSection& section : sections) {
        char offset[16];
        // Five digits padded with zeros, so 0x1A00 is looked for as 0x01A00. The backticks make
        // sure that the whole number matches.
        std::snprintf(offset, sizeof offset, "`0x%05X`", section.offset);
        bool found = false;
        // All three texts must be in the same row; a match spread over several rows does not
        // count.
        for (const std::string& row : rows)
            found |= row.find(offset) != std::string::npos && row.find(format_name(section)) != std::string::npos &&
                     row.find(section.subject) != std::string::npos;
        EXPECT_TRUE(found) << offset << " " << format_name(section);
    }
}

// The keys of a row's third column, such as "6, Down ×4, t, 1".
std::vector<KeyCode> row_keys(const std::string& row)
{
    // README name, key
    static const struct {
        const char* name;
        KeyCode key;
    } named[] = {{"Page Down", KEY_PAGE_DOWN}, {"Down", KEY_DOWN}};
    // The bar that opens the row counts as the first, so after three bars start is at the third
    // column.
    size_t start = 0;
    for (int bar = 0; bar < 3; ++bar)
        start = row.find('|', start) + 1;
    std::stringstream column(row.substr(start, row.find('|', start) - start));
    std::vector<KeyCode> keys;
    for (std::string word; std::getline(column, word, ',');) {
        word.erase(0, word.find_first_not_of(' '));
        word.erase(word.find_last_not_of(' ') + 1);
        // Such a row adds no keys: its picture must already be on show when its turn comes.
        if (word.starts_with("none"))
            continue;
        int times = 1;
        if (const size_t cross = word.find(" \u00d7"); cross != std::string::npos) {
            // Skips three bytes, the space and the two UTF-8 bytes of the sign. "Down ×4" gives 4
            // and leaves "Down".
            times = std::stoi(word.substr(cross + 3));
            word.erase(cross);
        }
        // A single character is its own key code, and case matters. Longer words must equal a name
        // in full, so "Page Down" is not taken for "Down".
        KeyCode key = word.size() == 1 ? KeyCode(word[0]) : KEY_NONE;
        for (const auto& entry : named)
            if (word == entry.name)
                key = entry.key;
        EXPECT_NE(key, KEY_NONE) << "unknown key \"" << word << "\" in " << row;
        keys.insert(keys.end(), size_t(times), key);
    }
    return keys;
}

class DemoKeys : public view_test::ViewFixture {};

// Followed row after row in one window, each row's keys reach its picture:
// its offset, in its format.
TEST_F(DemoKeys, ReadmeRowsWorkOneAfterTheOther)
{
    const std::vector<DemoSection> sections = demo_sections();
    open_file(demo_file(sections));
    const std::vector<std::string> rows = readme_rows();
    ASSERT_EQ(rows.size(), sections.size());
    // One state for all rows, so each row starts where the row before ended, and a wrong key early
    // on can fail the later rows as well.
    ViewerState state;
    viewer_start(&state);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        for (const KeyCode key : row_keys(rows[i])) {
            // A frame is drawn before every key, so whatever drawing does to the state is part of
            // the check.
            viewer_draw_frame(&state);
            viewer_apply_key(&state, key);
        }
        EXPECT_EQ(state.offset, sections[i].offset);
        EXPECT_EQ(mode == MODE_TILE, sections[i].tile);
        // The index is compared in the table of the current mode; the line above makes sure that
        // it is the section's mode.
        EXPECT_EQ(mode == MODE_TILE ? current_tile_format : current_raw_format, sections[i].format);
    }
}

} // namespace
