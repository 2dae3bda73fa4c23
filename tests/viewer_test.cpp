// The viewer loop: commands as key sequences, the layout of every format,
// paging and the end key against the row-by-row rules, and whole runs of the
// loop over a scripted keyboard.
#include "core/viewer/viewer.h"

#include "core/render/chrome.h"
#include "core/render/draw.h"
#include "core/render/views.h"
#include "tests/support/cache_room.h"
#include "tests/support/file_cookie.h"
#include "tests/support/view_fixture.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace view_test;

// 0 is free to serve as this marker because the narrowest width a case asks for is 1.
constexpr uint32_t KEEP = 0; // keep the format's start width

struct viewer : ViewFixture {
    ViewerState state;

    // The loop's state as after a frame: layout computed, dirty clear.
    void start(uint32_t size, ViewMode view_mode, uint32_t format, uint32_t width, uint32_t offset)
    {
        // The size is set with no file behind it. That is enough for keys, which only compute
        // offsets; a test that draws the file's bytes has to open one first.
        file_size = size;
        mode = view_mode;
        if (view_mode == MODE_TILE)
            current_tile_format = format;
        else
            current_raw_format = format;
        // This must come after mode and the format are set, since current_width picks the table
        // entry by them. With KEEP the entry's present width stays, which is the start width only
        // as long as nothing has changed it since SetUp.
        if (width != KEEP)
            current_width() = width;
        viewer_start(&state);
        state.layout = compute_layout();
        state.dirty = false;
        // The offset goes in after viewer_start, so that the case's value is the one that stands.
        state.offset = offset;
    }

    // No frame is drawn between the keys, so a move after a width, format or mode key has to use
    // the new layout at once: from raw format 5, '1' then KEY_DOWN must give 8 rows of 32 bytes,
    // 256, and not 8 rows of 256, 2048.
    void press(const std::vector<KeyCode>& keys)
    {
        for (KeyCode key : keys)
            viewer_apply_key(&state, key);
    }

    static uint32_t current_format() { return mode == MODE_TILE ? current_tile_format : current_raw_format; }
    static uint32_t& current_width() { return *::current_format().width; }
};

// The fields from file_size to offset describe the state before the keys, those named want_ the
// state after the last one.
struct KeyCase {
    const char* name;
    uint32_t file_size;
    ViewMode mode;
    uint32_t format;
    uint32_t width;
    uint32_t offset;
    std::vector<KeyCode> keys;
    // An offset may equal file_size: '+' moves up to and including the end. Steps by column, row
    // or page are taken only if they land below it. With a size of 100000, KEY_DOWN in raw format
    // 5 stays at 97952, since 97952 + 2048 is the size itself, but goes from 97951 to 99999.
    uint32_t want_offset;
    ViewMode want_mode;
    uint32_t want_format;
    uint32_t want_width;
    // True once a key has changed a width or selected a mode or format, even the one already
    // current. A width key refused at its limit leaves it false. Moves neither set nor clear it,
    // and with no frame drawn it stays set to the end of the sequence.
    bool want_dirty;
};

constexpr ViewMode R = MODE_RAW, T = MODE_TILE;
// Not a multiple of 256, so walks to the end stop on a partial row. 390 rows of 256 bytes reach
// 99840, where 160 bytes remain; KEY_END then backs up 183 rows in raw format 5, to 99840 - 46848
// = 52992, and 22 rows in tile format 1, to 94208.
constexpr uint32_t BIG = 100000;

// name, file size, mode, format, width, offset, keys -> offset, mode, format, width, dirty
const KeyCase key_cases[] = {
    {"one byte: + reaches the end", 1, R, 5, KEEP, 0, {'+'}, 1, R, 5, 256, false},
    {"one byte: + then -", 1, R, 5, KEEP, 0, {'+', '-'}, 0, R, 5, 256, false},
    {"one byte: + twice stops at the end", 1, R, 5, KEEP, 0, {'+', '+'}, 1, R, 5, 256, false},
    {"one byte: right", 1, R, 5, KEEP, 0, {KEY_RIGHT}, 0, R, 5, 256, false},
    {"one byte: fine right", 1, R, 5, KEEP, 0, {KEY_FINE_RIGHT}, 0, R, 5, 256, false},
    {"one byte: last", 1, R, 5, KEEP, 0, {KEY_LAST}, 0, R, 5, 256, false},
    {"one byte: last from the end", 1, R, 5, KEEP, 0, {'+', KEY_LAST}, 0, R, 5, 256, false},
    {"one byte: end", 1, T, 1, KEEP, 0, {KEY_END}, 0, T, 1, 128, false},

    {"at the end: +", BIG, R, 5, KEEP, BIG, {'+'}, BIG, R, 5, 256, false},
    {"at the end: down", BIG, R, 5, KEEP, BIG, {KEY_DOWN}, BIG, R, 5, 256, false},
    {"at the end: right", BIG, R, 5, KEEP, BIG, {KEY_RIGHT}, BIG, R, 5, 256, false},
    {"at the end: fine down", BIG, R, 5, KEEP, BIG, {KEY_FINE_DOWN}, BIG, R, 5, 256, false},
    {"at the end: fine right", BIG, R, 5, KEEP, BIG, {KEY_FINE_RIGHT}, BIG, R, 5, 256, false},
    {"at the end: page down", BIG, R, 5, KEEP, BIG, {KEY_PAGE_DOWN}, BIG, R, 5, 256, false},
    {"at the end: -", BIG, R, 5, KEEP, BIG, {'-'}, BIG - 1, R, 5, 256, false},
    {"at the end: end backs up 183 rows", BIG, R, 5, KEEP, BIG, {KEY_END}, BIG - 183 * 256, R, 5, 256, false},
    {"at the end: tile end backs up 22 rows", BIG, T, 1, KEEP, BIG, {KEY_END}, BIG - 22 * 256, T, 1, 128, false},

    {"raw: down", BIG, R, 5, KEEP, 0, {KEY_DOWN}, 2048, R, 5, 256, false},
    {"raw: fine down", BIG, R, 5, KEEP, 0, {KEY_FINE_DOWN}, 256, R, 5, 256, false},
    {"raw: right", BIG, R, 5, KEEP, 0, {KEY_RIGHT}, 8, R, 5, 256, false},
    {"raw: fine right", BIG, R, 5, KEEP, 0, {KEY_FINE_RIGHT}, 1, R, 5, 256, false},
    {"raw: page down", BIG, R, 5, KEEP, 0, {KEY_PAGE_DOWN}, 47104, R, 5, 256, false},
    {"raw: end", BIG, R, 5, KEEP, 0, {KEY_END}, 52992, R, 5, 256, false},
    {"raw: last", BIG, R, 5, KEEP, 0, {KEY_LAST}, 99999, R, 5, 256, false},
    {"raw: + from 0", BIG, R, 5, KEEP, 0, {'+'}, 1, R, 5, 256, false},
    {"raw 4bpp: right moves 4 bytes", BIG, R, 3, KEEP, 0, {KEY_RIGHT}, 4, R, 3, 256, false},
    {"raw 1bpp: down moves 8 rows of 32", BIG, R, 0, KEEP, 0, {KEY_DOWN}, 256, R, 0, 256, false},
    {"raw 1bpp: right moves 1 byte", BIG, R, 0, KEEP, 0, {KEY_RIGHT}, 1, R, 0, 256, false},
    {"raw: up", BIG, R, 5, KEEP, 5000, {KEY_UP}, 2952, R, 5, 256, false},
    {"raw: fine up", BIG, R, 5, KEEP, 5000, {KEY_FINE_UP}, 4744, R, 5, 256, false},
    {"raw: left", BIG, R, 5, KEEP, 5000, {KEY_LEFT}, 4992, R, 5, 256, false},
    {"raw: fine left", BIG, R, 5, KEEP, 5000, {KEY_FINE_LEFT}, 4999, R, 5, 256, false},
    {"raw: -", BIG, R, 5, KEEP, 5000, {'-'}, 4999, R, 5, 256, false},
    {"raw: start", BIG, R, 5, KEEP, 5000, {KEY_START}, 0, R, 5, 256, false},
    {"raw: up short of a step", BIG, R, 5, KEEP, 2047, {KEY_UP}, 2047, R, 5, 256, false},
    {"raw: left short of a step", BIG, R, 5, KEEP, 7, {KEY_LEFT}, 7, R, 5, 256, false},
    {"raw: - at 0", BIG, R, 5, KEEP, 0, {'-'}, 0, R, 5, 256, false},
    {"raw: down short of the end", BIG, R, 5, KEEP, BIG - 2048, {KEY_DOWN}, BIG - 2048, R, 5, 256, false},
    {"raw: down to the last byte", BIG, R, 5, KEEP, BIG - 2049, {KEY_DOWN}, BIG - 1, R, 5, 256, false},

    {"tile: down", BIG, T, 1, KEEP, 0, {KEY_DOWN}, 256, T, 1, 128, false},
    {"tile: fine down", BIG, T, 1, KEEP, 0, {KEY_FINE_DOWN}, 256, T, 1, 128, false},
    {"tile: right", BIG, T, 1, KEEP, 0, {KEY_RIGHT}, 16, T, 1, 128, false},
    {"tile: fine right", BIG, T, 1, KEEP, 0, {KEY_FINE_RIGHT}, 16, T, 1, 128, false},
    {"tile: page down", BIG, T, 1, KEEP, 0, {KEY_PAGE_DOWN}, 5888, T, 1, 128, false},
    {"tile: end", BIG, T, 1, KEEP, 0, {KEY_END}, 94208, T, 1, 128, false},
    {"tile: up", BIG, T, 1, KEEP, 5000, {KEY_UP}, 4744, T, 1, 128, false},
    {"tile: left", BIG, T, 1, KEEP, 5000, {KEY_LEFT}, 4984, T, 1, 128, false},
    {"tile: fine left", BIG, T, 1, KEEP, 5000, {KEY_FINE_LEFT}, 4984, T, 1, 128, false},
    {"tile 8bpp SNES: right moves a tile", BIG, T, 6, KEEP, 0, {KEY_RIGHT}, 64, T, 6, 128, false},

    {"page up from 3 rows + 5", BIG, R, 5, KEEP, 3 * 256 + 5, {KEY_PAGE_UP}, 5, R, 5, 256, false},
    {"tile page up from 3 rows + 5", BIG, T, 3, KEEP, 3 * 512 + 5, {KEY_PAGE_UP}, 5, T, 3, 128, false},
    {"page up a whole page", BIG, R, 5, KEEP, 185 * 256 + 3, {KEY_PAGE_UP}, 256 + 3, R, 5, 256, false},
    {"home from 1000", BIG, R, 5, KEEP, 1000, {KEY_HOME}, 232, R, 5, 256, false},
    {"tile home from 1000", BIG, T, 1, KEEP, 1000, {KEY_HOME}, 232, T, 1, 128, false},
    {"raw 1bpp home from 1000", BIG, R, 0, KEEP, 1000, {KEY_HOME}, 8, R, 0, 256, false},

    {"raw 1bpp: < from 16", BIG, R, 0, 16, 0, {'<'}, 0, R, 0, 8, true},
    {"raw 1bpp: < at 8", BIG, R, 0, 8, 0, {'<'}, 0, R, 0, 8, false},
    {"raw 1bpp: , at 8", BIG, R, 0, 8, 0, {','}, 0, R, 0, 8, false},
    {"raw 1bpp: . at 65536", BIG, R, 0, 65536, 0, {'.'}, 0, R, 0, 65536, false},
    {"raw 1bpp: . to 65536", BIG, R, 0, 65528, 0, {'.'}, 0, R, 0, 65536, true},
    {"raw byte: , from 2", BIG, R, 5, 2, 0, {','}, 0, R, 5, 1, true},
    {"raw byte: , at 1", BIG, R, 5, 1, 0, {','}, 0, R, 5, 1, false},
    {"raw byte: < from 9", BIG, R, 5, 9, 0, {'<'}, 0, R, 5, 1, true},
    {"raw byte: < at 8", BIG, R, 5, 8, 0, {'<'}, 0, R, 5, 8, false},
    {"raw byte: > from 65528", BIG, R, 5, 65528, 0, {'>'}, 0, R, 5, 65536, true},
    {"raw byte: > at 65536", BIG, R, 5, 65536, 0, {'>'}, 0, R, 5, 65536, false},
    {"raw byte: > at 65529", BIG, R, 5, 65529, 0, {'>'}, 0, R, 5, 65529, false},
    {"raw byte: . at 65536", BIG, R, 5, 65536, 0, {'.'}, 0, R, 5, 65536, false},
    {"raw byte: . from 65535", BIG, R, 5, 65535, 0, {'.'}, 0, R, 5, 65536, true},
    {"raw 2bpp: , steps by 4", BIG, R, 1, KEEP, 0, {','}, 0, R, 1, 252, true},
    {"raw 2bpp: . steps by 4", BIG, R, 1, KEEP, 0, {'.'}, 0, R, 1, 260, true},
    {"raw 2bpp: < steps by 8", BIG, R, 1, KEEP, 0, {'<'}, 0, R, 1, 248, true},
    {"raw 2bpp: > steps by 8", BIG, R, 1, KEEP, 0, {'>'}, 0, R, 1, 264, true},
    {"tile byte: > from 8184", BIG, T, 5, 8184, 0, {'>'}, 0, T, 5, 8192, true},
    {"tile byte: . from 8184", BIG, T, 5, 8184, 0, {'.'}, 0, T, 5, 8192, true},
    {"tile byte: > at 8192", BIG, T, 5, 8192, 0, {'>'}, 0, T, 5, 8192, false},
    {"tile byte: . at 8192", BIG, T, 5, 8192, 0, {'.'}, 0, T, 5, 8192, false},
    {"tile 2bpp: . to 32768", BIG, T, 1, 32760, 0, {'.'}, 0, T, 1, 32768, true},
    {"tile 2bpp: . at 32768", BIG, T, 1, 32768, 0, {'.'}, 0, T, 1, 32768, false},
    {"tile 1bpp: > to 65536", BIG, T, 0, 65528, 0, {'>'}, 0, T, 0, 65536, true},
    {"tile: , at 8", BIG, T, 1, 8, 0, {','}, 0, T, 1, 8, false},
    {"tile: < at 8", BIG, T, 1, 8, 0, {'<'}, 0, T, 1, 8, false},
    {"tile: , from 16", BIG, T, 1, 16, 0, {','}, 0, T, 1, 8, true},

    {"tile: 8 selects nothing", BIG, T, 1, KEEP, 0, {'8'}, 0, T, 1, 128, false},
    {"tile: 9 selects nothing", BIG, T, 1, KEEP, 0, {'9'}, 0, T, 1, 128, false},
    {"tile: 0 selects nothing", BIG, T, 1, KEEP, 0, {'0'}, 0, T, 1, 128, false},
    {"tile: 7 selects 8bpp SNES", BIG, T, 1, KEEP, 0, {'7'}, 0, T, 6, 128, true},
    {"tile: 1 selects 1bpp", BIG, T, 1, KEEP, 0, {'1'}, 0, T, 0, 256, true},
    {"raw: 7 selects nothing", BIG, R, 5, KEEP, 0, {'7'}, 0, R, 5, 256, false},
    {"raw: 8 selects nothing", BIG, R, 5, KEEP, 0, {'8'}, 0, R, 5, 256, false},
    {"raw: 9 selects nothing", BIG, R, 5, KEEP, 0, {'9'}, 0, R, 5, 256, false},
    {"raw: 0 selects nothing", BIG, R, 5, KEEP, 0, {'0'}, 0, R, 5, 256, false},
    {"raw: 1 selects 1bpp", BIG, R, 5, KEEP, 0, {'1'}, 0, R, 0, 256, true},
    {"raw: the current format again", BIG, R, 5, KEEP, 0, {'6'}, 0, R, 5, 256, true},
    {"keys without a command", BIG, R, 5, KEEP, 7, {'x', 'A', ' ', KEY_NONE, 127}, 7, R, 5, 256, false},

    {"T twice", BIG, R, 5, KEEP, 1000, {'T', 'T'}, 1000, R, 5, 256, true},
    {"t toggles too", BIG, R, 5, KEEP, 1000, {'t'}, 1000, T, 1, 128, true},
    {"tile mode keeps its own format", BIG, T, 3, KEEP, 1000, {'T', 'T'}, 1000, T, 3, 128, true},
    {"raw width kept across formats", BIG, R, 5, KEEP, 0, {',', '4', '6'}, 0, R, 5, 255, true},
    {"other raw formats keep theirs", BIG, R, 5, 300, 0, {'4'}, 0, R, 3, 256, true},
    {"tile width kept across formats", BIG, T, 2, 64, 0, {'4', '3'}, 0, T, 2, 64, true},
    {"raw width kept across modes", BIG, R, 5, 300, 0, {'T', 'T'}, 0, R, 5, 300, true},
    {"tile width kept across modes", BIG, R, 5, 300, 0, {'T', '>', 'T', 'T'}, 0, T, 1, 136, true},
    {"narrowing keeps the offset", BIG, R, 5, KEEP, 1000, {'<'}, 1000, R, 5, 248, true},
    {"widening keeps the offset", BIG, R, 5, KEEP, 1000, {'.'}, 1000, R, 5, 257, true},
    {"a format keeps the offset", BIG, R, 5, KEEP, 1000, {'2'}, 1000, R, 1, 256, true},

    {"a format then a move, before a frame", BIG, R, 5, KEEP, 0, {'1', KEY_DOWN}, 256, R, 0, 256, true},
    {"a mode then a move, before a frame", BIG, R, 5, KEEP, 0, {'T', KEY_RIGHT}, 16, T, 1, 128, true},
    {"a width then a move, before a frame", BIG, R, 5, KEEP, 0, {'<', KEY_FINE_DOWN}, 248, R, 5, 248, true},
    {"a width then home, before a frame", BIG, R, 5, KEEP, 1000, {'>', KEY_HOME}, 208, R, 5, 264, true},
    {"two widths in a row", BIG, R, 0, 16, 0, {'<', '<'}, 0, R, 0, 8, true},
    {"mode, format, page", BIG, R, 5, KEEP, 0, {'T', '7', KEY_PAGE_DOWN}, 23 * 1024, T, 6, 128, true},
};

// GoogleTest finds this function through argument-dependent lookup, so it must stay in the
// namespace of KeyCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

// TEST_P needs a fixture that also carries the parameter interface; deriving from viewer keeps
// start and press at hand.
class viewer_keys : public viewer, public ::testing::WithParamInterface<KeyCase> {};

// Each case runs as a test of its own, so SetUp restores all formats first and a width set by one
// case cannot reach the next.
TEST_P(viewer_keys, SequenceEndsInState)
{
    const KeyCase& c = GetParam();
    start(c.file_size, c.mode, c.format, c.width, c.offset);
    press(c.keys);
    EXPECT_EQ(state.offset, c.want_offset);
    EXPECT_EQ(mode, c.want_mode);
    EXPECT_EQ(current_format(), c.want_format);
    // Read from the entry selected after the keys, not the one the case started with: raw format 5
    // at width 300 followed by '4' ends on format 3, whose own width is still 256.
    EXPECT_EQ(current_width(), c.want_width);
    EXPECT_EQ(state.dirty, c.want_dirty);
}

INSTANTIATE_TEST_SUITE_P(cases, viewer_keys, ::testing::ValuesIn(key_cases),
                         [](const ::testing::TestParamInfo<KeyCase>& p) {
                             // "+" and "-" both become '_': the index keeps names apart.
                             return test_name(p.param.name) + "_" + std::to_string(p.index);
                         });

// A view gone to in one step (a link's): the mode and format it names, the
// width at the nearest whole multiple of the format's unit from one unit to
// the widest (a tie to the wider), the offset at most the file's size.
const struct {
    const char* name;
    ViewMode mode;
    uint32_t format;
    uint32_t width;
    uint32_t offset;
    uint32_t want_width;
    uint32_t want_offset;
} go_to_cases[] = {
    {"any width of a byte a pixel", R, 5, 257, 10, 257, 10},
    {"between two widths, the nearer", R, 1, 257, 0, 256, 0},
    {"halfway, the wider", R, 1, 258, 0, 260, 0},
    {"no width, one unit", R, 1, 0, 0, 4, 0},
    {"below a unit", R, 0, 3, 0, 8, 0},
    {"past the widest", R, 1, UINT32_MAX, 0, 65536, 0},
    {"past the widest tile row", T, 6, 9000, 0, 8192, 0},
    {"a tile's unit", T, 4, 260, 0, 264, 0},
    {"past the end, the end", T, 4, 256, UINT32_MAX, 256, BIG},
    {"at the end", R, 5, 256, BIG, 256, BIG},
};

TEST_F(viewer, GoToTakesTheNearestViewThatKeysReach)
{
    for (const auto& c : go_to_cases) {
        formats_restart();
        start(BIG, c.mode == MODE_TILE ? MODE_RAW : MODE_TILE, 0, KEEP, 0);
        viewer_go_to(&state, c.mode, c.format, c.width, c.offset);
        EXPECT_EQ(mode, c.mode) << c.name;
        EXPECT_EQ(current_format(), c.format) << c.name;
        EXPECT_EQ(current_width(), c.want_width) << c.name;
        EXPECT_EQ(state.offset, c.want_offset) << c.name;
        EXPECT_TRUE(state.dirty) << c.name;
    }
}

// The keys that move the offset and touch neither width, format nor mode, which is why the test
// below can also expect dirty to stay false.
const KeyCode offset_keys[] = {'+', '-', KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_FINE_UP, KEY_FINE_DOWN,
                               KEY_FINE_LEFT, KEY_FINE_RIGHT, KEY_PAGE_UP, KEY_PAGE_DOWN, KEY_HOME, KEY_END,
                               KEY_START, KEY_LAST};

// In a file with bytes KEY_LAST goes to the size minus one, 99999 for BIG. An empty file has no
// such byte, and neither that key nor '+' may leave 0.
TEST_F(viewer, EmptyFileKeepsEveryOffsetAtZero)
{
    for (ViewMode view_mode : {MODE_RAW, MODE_TILE})
        for (KeyCode key : offset_keys) {
            // Starting afresh for each key keeps one key's wrong move from showing up as the
            // failure of the next.
            start(0, view_mode, view_mode == MODE_TILE ? 1 : 5, KEEP, 0);
            press({key});
            EXPECT_EQ(state.offset, 0u) << "mode " << view_mode << " key " << key;
            EXPECT_FALSE(state.dirty);
        }
}

struct LayoutRow {
    ViewMode mode;
    uint32_t format;
    uint32_t width;
    // In tile formats row_bytes is width / 8 * column_step: tile format 3 at 128 has 16 tiles of
    // 32 bytes, 512. Their max_width is where a row reaches 65536 bytes, as 16384 / 8 * 32 does.
    // Raw formats allow 65536 pixels whatever their depth. A page is 184 pixel lines in both
    // modes, 184 raw rows or 23 rows of tiles 8 high.
    Layout layout;
    // What KEY_DOWN adds: 8 pixel lines in either mode. That is 8 rows in raw formats, 8 * 256 =
    // 2048 for format 5, and one row of tiles in tile formats.
    uint32_t vertical_step;
    // What KEY_RIGHT adds: 8 pixels in either mode. In raw format 3 two pixels share a byte, which
    // gives 4 bytes; in tile formats it is one whole tile, the same number as column_step.
    uint32_t horizontal_step;
};

// mode, format, width, {width_unit, column_step, row_bytes, rows_per_page,
// max_width, band_height}, vertical step, horizontal step
const LayoutRow layout_rows[] = {
    {T, 0, 256, {8, 8, 256, 23, 65536, 8}, 256, 8},
    {T, 1, 128, {8, 16, 256, 23, 32768, 8}, 256, 16},
    {T, 2, 128, {8, 16, 256, 23, 32768, 8}, 256, 16},
    {T, 3, 128, {8, 32, 512, 23, 16384, 8}, 512, 32},
    {T, 4, 256, {8, 32, 1024, 23, 16384, 8}, 1024, 32},
    {T, 5, 256, {8, 64, 2048, 23, 8192, 8}, 2048, 64},
    {T, 6, 128, {8, 64, 1024, 23, 8192, 8}, 1024, 64},
    {R, 0, 256, {8, 1, 32, 184, 65536, 8}, 256, 1},
    {R, 1, 256, {4, 1, 64, 184, 65536, 8}, 512, 2},
    {R, 2, 256, {4, 1, 64, 184, 65536, 8}, 512, 2},
    {R, 3, 256, {2, 1, 128, 184, 65536, 8}, 1024, 4},
    {R, 4, 256, {2, 1, 128, 184, 65536, 8}, 1024, 4},
    {R, 5, 256, {1, 1, 256, 184, 65536, 8}, 2048, 8},
};

TEST_F(viewer, LayoutOfEveryFormatAtItsStartWidth)
{
    for (const LayoutRow& row : layout_rows) {
        // The largest size leaves room for the steps tried below, which a small file would refuse.
        // Each format occurs in one row only, so KEEP finds its start width untouched.
        start(FILE_SIZE_LIMIT, row.mode, row.format, KEEP, 0);
        SCOPED_TRACE(row.mode == MODE_TILE ? tile_formats[row.format].name : raw_formats[row.format].name);
        EXPECT_EQ(current_width(), row.width);
        const Layout& l = state.layout;
        EXPECT_EQ(l.width_unit, row.layout.width_unit);
        EXPECT_EQ(l.column_step, row.layout.column_step);
        EXPECT_EQ(l.row_bytes, row.layout.row_bytes);
        EXPECT_EQ(l.rows_per_page, row.layout.rows_per_page);
        EXPECT_EQ(l.max_width, row.layout.max_width);
        EXPECT_EQ(l.band_height, row.layout.band_height);
        press({KEY_DOWN});
        EXPECT_EQ(state.offset, row.vertical_step);
        // Back to 0, so that the next check sees the horizontal step alone and not its sum with
        // the vertical one.
        state.offset = 0;
        press({KEY_RIGHT});
        EXPECT_EQ(state.offset, row.horizontal_step);
    }
}

// Paging, the end key and home exactly as the loop describes them, one row at
// a time.
uint32_t reference_move(uint32_t offset, KeyCode key, uint32_t row_bytes, uint32_t rows_per_page)
{
    // The layout figures come in as arguments and only file_size is read from the globals, so the
    // expected offset does not depend on the viewer's state after the key.
    switch (key) {
    case KEY_PAGE_DOWN:
        // A refused row leaves the offset as it is, so the remaining rounds are refused too. With
        // 100000 bytes and rows of 256, a page down from 52992 takes 183 rows to 99840 and is
        // refused the 184th.
        for (uint32_t i = 0; i < rows_per_page; ++i)
            if (offset + row_bytes < file_size)
                offset += row_bytes;
        return offset;
    case KEY_PAGE_UP:
        // Whole rows only, so the offset's remainder survives: from 3 * 256 + 5 three rows are
        // taken and the offset stops at 5, not at 0.
        for (uint32_t i = 0; i < rows_per_page; ++i)
            if (offset >= row_bytes)
                offset -= row_bytes;
        return offset;
    case KEY_END:
        // Walks to the last row start below the file's end that has the same remainder as the
        // offset. An offset already at the end does not move here, yet still backs up below.
        while (offset + row_bytes < file_size)
            offset += row_bytes;
        // Backing up one row less than a page leaves the last row at the bottom of the screen. The
        // condition matters for 0 rows, where the unsigned rows_per_page - 1 would wrap to
        // 4294967295; a file shorter than a page simply stops at the remainder.
        if (rows_per_page > 1)
            for (uint32_t i = 0; i < rows_per_page - 1; ++i)
                if (offset >= row_bytes)
                    offset -= row_bytes;
        return offset;
    default: // KEY_HOME
        // Keeps the position within the row and drops the rows: 1000 with rows of 256 gives 232.
        return offset % row_bytes;
    }
}

// Tries each format at several widths, file sizes and offsets, and compares the key's result with
// reference_move. The sizes lie around the limits where a rule changes: empty, one row, one page,
// each with a byte less and a byte more, and the size limit.
TEST_F(viewer, PagingEndAndHomeMatchTheRowByRowRules)
{
    // The literal end loop runs once per row: cases with more rows to walk are left out.
    constexpr uint32_t MAX_WALK = 100000;
    const std::vector<uint8_t> noise = pseudo_random_bytes(4096, 2024);
    size_t next_noise = 0;
    // Joins four noise bytes into a 32-bit number and starts over when the noise is used up. The
    // sequence is the same on every run, so a failure can be repeated.
    const auto random = [&](uint32_t bound) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | noise[next_noise++ % noise.size()];
        // A bound of 0 would be a division by zero.
        return bound ? value % bound : 0;
    };
    uint32_t checked = 0;
    for (ViewMode view_mode : {MODE_RAW, MODE_TILE}) {
        const uint32_t formats = view_mode == MODE_TILE ? TILE_FORMAT_COUNT : RAW_FORMAT_COUNT;
        for (uint32_t format = 0; format < formats; ++format) {
            start(0, view_mode, format, KEEP, 0);
            // Base and start_width are copies, taken before the width loop: start rewrites both
            // state.layout and the width in the format table.
            const Layout base = state.layout;
            const uint32_t start_width = current_width();
            // Start width, narrowest width, 8, a width three units above the start and the widest:
            // 256, 1, 8, 259 and 65536 for raw format 5. In tile formats the unit is 8 itself, so
            // that width runs twice.
            for (uint32_t width : {start_width, base.width_unit, 8u, start_width + 3 * base.width_unit, base.max_width}) {
                start(0, view_mode, format, width, 0);
                const uint32_t rb = state.layout.row_bytes;
                const uint32_t rpp = state.layout.rows_per_page;
                for (uint32_t size : {0u, 1u, rb - 1, rb, rb + 1, rb * rpp - 1, rb * rpp, rb * rpp + 1,
                                      rb * (rpp + 3) + 7, random(50 * rb), random(FILE_SIZE_LIMIT), FILE_SIZE_LIMIT}) {
                    // The offsets are computed in 64 bits because several reach below 0 for small
                    // files. For size 0, size - 1 wraps to the largest 64-bit number, which the
                    // check below drops as larger than the size.
                    for (uint64_t wide : {uint64_t(0), uint64_t(3) * rb + 5, uint64_t(size) / 2, uint64_t(size) - 1,
                                          uint64_t(size), uint64_t(size) - 5 * rb - 3, uint64_t(size) - 2 * rb * rpp,
                                          uint64_t(random(size + 1))}) {
                        // The comparison with size has to come first: for a larger offset, size -
                        // wide would wrap. The walk counts rows, so narrow rows lose more cases;
                        // with one-byte rows no offset more than 100000 bytes before the end is
                        // tried.
                        if (wide > size || (size - wide) / rb > MAX_WALK)
                            continue;
                        const uint32_t offset = uint32_t(wide);
                        for (KeyCode key : {KEY_PAGE_DOWN, KEY_PAGE_UP, KEY_END, KEY_HOME}) {
                            // Repeated for each key, so that all four move from the same offset.
                            start(size, view_mode, format, width, offset);
                            press({key});
                            ASSERT_EQ(state.offset, reference_move(offset, key, rb, rpp))
                                << "mode " << view_mode << " format " << format << " width " << width << " size "
                                << size << " offset " << offset << " key " << key;
                            ++checked;
                        }
                    }
                }
            }
        }
    }
    // Guards against the filter above dropping so much that the test passes with little tried. Six
    // raw and seven tile formats, 5 widths, 12 sizes, 8 offsets and 4 keys make 24960 combinations
    // before it.
    EXPECT_GT(checked, 5000u);
}

// A scripted run: after the keys run out the loop reads KEY_QUIT and returns.
TEST_F(viewer, RunDrawsEachFrameAndPresentsItOnTheKeyQuery)
{
    open_file(pseudo_random_bytes(BIG, 5));
    const std::vector<KeyCode> keys = {'T', '4', KEY_DOWN, '.', KEY_RIGHT, KEY_FINE_DOWN};
    memory_push_keys(keys.data(), keys.size());
    EXPECT_EQ(viewer_run(), 0);
    EXPECT_FALSE(memory_locked());
    // One frame for the start, then one after each key: six keys give seven frames. The last is
    // presented before the loop reads KEY_QUIT, and each frame locks the surface once.
    EXPECT_EQ(memory_flip_count(), keys.size() + 1);
    EXPECT_EQ(memory_lock_count(), keys.size() + 1);
    // Taken before the reset below, which wipes the screen for the expected picture.
    const Screen after_run = capture_screen();

    // 4bpp SNES: down one row of 512 bytes; width 136 makes rows of 544
    // bytes; right one tile of 32; down one row of 544.
    ASSERT_EQ(mode, MODE_TILE);
    ASSERT_EQ(current_tile_format, 3u);
    ASSERT_EQ(tile_formats[3].width, 136u);
    // The expected picture starts from a sentinel screen and is drawn in one pass, so anything
    // left over from an earlier frame of the run shows as a difference. The 1088 passed below is
    // the sum of the three moves, 512 + 32 + 544.
    memory_platform_reset(MEMORY_SURFACE_WIDTH, SENTINEL);
    draw_status();
    draw_margin_stripes(136, 8);
    draw_address_column_for_mode(1088);
    draw_view(1088);
    EXPECT_TRUE(same_screen(after_run, capture_screen()));
}

// The view of 8-bit raw pixels, a byte a pixel, against the bytes the file
// should show: each pixel is the byte at the offset plus its row's start and
// its column, zero past the file's end. The first wrong pixel fails the test.
void expect_view_shows(ViewerState& state, const std::function<uint8_t(uint64_t)>& byte_at)
{
    viewer_draw_frame(&state);
    const Screen screen = capture_screen();
    const uint32_t row_bytes = state.layout.row_bytes;
    for (int32_t y = 0; y < VIEW_HEIGHT; ++y)
        for (int32_t x = 0; x < VIEW_WIDTH; ++x) {
            const uint64_t i = state.offset + uint64_t(y) * row_bytes + uint64_t(x);
            const uint8_t want = i < file_size && uint64_t(x) < row_bytes ? byte_at(i) : 0;
            ASSERT_EQ(screen[size_t(VIEW_Y + y) * SCREEN_WIDTH + size_t(VIEW_X + x)], want)
                << "offset " << state.offset << ", x " << x << ", y " << y;
        }
}

// The budget of pages for one test, the usual one again after it.
struct BudgetOf {
    explicit BudgetOf(uint32_t pages) { cache_page_budget = pages; }
    ~BudgetOf() { cache_page_budget = PAGE_BUDGET; }
};

// A look through a file at the widest width, Page Down to the end and back:
// every screen shows the file's bytes, and the cache holds its budget at
// most and at last. The file is pages of bytes each their own, its last page
// a part; the look starts 96 bytes before a page's end, so that each row
// lies in two pages, and a page let go while its row is fetched shows. The
// budgets make the cache let pages go at every Page Down, and, below a
// screen's pages, within each frame too.
const struct {
    const char* what;
    uint32_t budget;
} look_cases[] = {
    {"a screen's pages and a few more", 192},
    {"fewer pages than a screen", 8},
    {"the smallest budget", 2},
};

TEST_F(viewer, ALookThroughAFileShowsEveryScreenWithinTheBudget)
{
    constexpr uint32_t FILE_PAGES = 500;
    for (const auto& c : look_cases) {
        SCOPED_TRACE(c.what);
        const BudgetOf budget(c.budget);
        open_file(pseudo_random_bytes(FILE_PAGES * PAGE_SIZE - 12345, 11));
        start(file_size, MODE_RAW, 5, 65536, PAGE_SIZE - 96);
        uint32_t screens = 0, most_held = 0;
        const auto byte_at = [&](uint64_t i) { return file_byte(i); };
        for (const KeyCode key : {KEY_PAGE_DOWN, KEY_PAGE_UP}) {
            uint32_t before;
            do {
                before = state.offset;
                ASSERT_NO_FATAL_FAILURE(expect_view_shows(state, byte_at));
                uint32_t held = 0;
                for (uint32_t page = 0; page < page_count; ++page)
                    held += page_read(page);
                most_held = std::max(most_held, held);
                ++screens;
                press({key});
            } while (state.offset != before);
        }
        EXPECT_EQ(state.offset, PAGE_SIZE - 96);
        EXPECT_GT(screens, 2 * FILE_PAGES / 184);
        EXPECT_EQ(most_held, c.budget);
        cache_close();
        opened = false;
    }
}

// The rows at the end of a file of the size limit, reached by End and
// Shift+End and the keys from there: the rows past 4 GiB are blank, not the
// file's start again, which a row's offset wrapped at 32 bits would show. The
// file is sparse, its first and last MiB bytes of their own.
const struct {
    const char* what;
    uint32_t width;
    std::vector<KeyCode> keys;
} largest_end_cases[] = {
    {"End at the widest width", 65536, {KEY_END}},
    {"Shift+End at the widest width", 65536, {KEY_LAST}},
    {"End, then Page Up, Page Down", 65536, {KEY_END, KEY_PAGE_UP, KEY_PAGE_DOWN}},
    {"Shift+End, then Up", 65536, {KEY_LAST, KEY_UP}},
    {"End, rows that do not divide the file", 1000, {KEY_END}},
    {"Shift+End, rows that do not divide the file", 1000, {KEY_LAST, KEY_UP}},
};

TEST_F(viewer, TheEndOfTheLargestFileShowsRowsPastItBlank)
{
    if (!cache_has_room_for_largest_file())
        GTEST_SKIP() << "the cache cannot open a 4 GiB file here";
    constexpr uint32_t EDGE = 1u << 20;
    const std::vector<uint8_t> head = pseudo_random_bytes(EDGE, 21), tail = pseudo_random_bytes(EDGE, 22);
    const auto byte_at = [&](uint64_t i) {
        return i < EDGE ? head[size_t(i)] : i >= FILE_SIZE_LIMIT - EDGE ? tail[size_t(i - (FILE_SIZE_LIMIT - EDGE))] : 0;
    };
    FILE* file = temporary_file();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(head.data(), 1, EDGE, file), EDGE);
    ASSERT_EQ(fseeko(file, off_t(FILE_SIZE_LIMIT - EDGE), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(tail.data(), 1, EDGE, file), EDGE);
    ASSERT_EQ(std::fflush(file), 0);
    cache_file = file;
    ASSERT_EQ(cache_open(), 0);
    opened = true;
    ASSERT_EQ(file_size, FILE_SIZE_LIMIT);
    for (const auto& c : largest_end_cases) {
        SCOPED_TRACE(c.what);
        start(FILE_SIZE_LIMIT, MODE_RAW, 5, c.width, 0);
        for (const KeyCode key : c.keys) {
            press({key});
            ASSERT_NO_FATAL_FAILURE(expect_view_shows(state, byte_at)) << "after key " << key;
        }
        EXPECT_GE(uint64_t(state.offset) + uint64_t(VIEW_HEIGHT) * c.width, uint64_t(FILE_SIZE_LIMIT));
    }
}

// Coming back to a place seen a while ago, the oldest pages held are the
// rest of the frame itself: a frame reads its missing pages without letting
// go of those it holds, so that it reads no page twice, nor one it held when
// it began. Each case is the flow of a look at width 4096, a frame of 12
// pages.
const struct {
    const char* what;
    size_t size;
    uint32_t budget;
    std::vector<KeyCode> keys;
} frame_read_cases[] = {
    {"down, to the end, up and back to the start", 48 * size_t(PAGE_SIZE), 20,
     {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN,
      KEY_DOWN, KEY_LAST, KEY_PAGE_UP, KEY_PAGE_UP, KEY_PAGE_UP, KEY_START}},
    // The frame's last row begins in the file's last page and stands alone
    // there: the frame holds that page too.
    {"a last row alone in a part page", 47 * size_t(PAGE_SIZE) + 100, 13, {KEY_END, KEY_START, KEY_END}},
};

TEST_F(viewer, AFrameReadsEachPageItLacksOnceAndNoneItHolds)
{
    for (const auto& c : frame_read_cases) {
        SCOPED_TRACE(c.what);
        CookieFile file;
        file.bytes = pseudo_random_bytes(c.size, 12);
        const BudgetOf budget(c.budget);
        cache_file = cookie_open(file);
        ASSERT_EQ(cache_open(), 0);
        opened = true;
        start(file_size, MODE_RAW, 5, 4096, 0);
        for (size_t i = 0; i <= c.keys.size(); ++i) {
            std::vector<uint32_t> held;
            for (uint32_t page = 0; page < page_count; ++page)
                if (page_read(page))
                    held.push_back(page);
            file.reads.clear();
            viewer_draw_frame(&state);
            std::vector<uint32_t> read;
            for (const CookieRead& r : file.reads)
                read.push_back(uint32_t(r.position / PAGE_SIZE));
            std::sort(read.begin(), read.end());
            EXPECT_EQ(std::adjacent_find(read.begin(), read.end()), read.end()) << "frame " << i;
            std::vector<uint32_t> both;
            std::set_intersection(read.begin(), read.end(), held.begin(), held.end(), std::back_inserter(both));
            EXPECT_TRUE(both.empty()) << "frame " << i << " reads " << both.size() << " pages it held";
            if (i < c.keys.size())
                press({c.keys[i]});
        }
        // The cache's stream reads file, which goes at the end of this scope.
        cache_close();
        opened = false;
    }
}

// Marks along the keys (as pelk_snapshot's pictures): each is called once the
// frame of the keys before it is presented, marks in a row all at once,
// before the next key.
std::vector<uint32_t> mark_flips;
void note_mark(uint32_t mark)
{
    // Marks are expected to be numbered from 0 in the order they were pushed, so the count noted
    // so far is the number due next.
    EXPECT_EQ(mark, mark_flips.size());
    EXPECT_FALSE(memory_locked());
    mark_flips.push_back(memory_flip_count());
}

TEST_F(viewer, RunCallsEachMarkAfterTheFrameOfTheKeysBeforeIt)
{
    open_file(pseudo_random_bytes(BIG, 5));
    memory_set_mark_hook(note_mark);
    // The vector is global and would otherwise keep entries from an earlier run in the same
    // process, which would also upset the numbering checked in note_mark.
    mark_flips.clear();
    memory_push_mark();
    memory_push_keys(std::vector<KeyCode>{KEY_DOWN, KEY_DOWN}.data(), 2);
    memory_push_mark();
    memory_push_mark();
    memory_push_key(KEY_DOWN);
    memory_push_mark();
    EXPECT_EQ(viewer_run(), 0);
    // The first mark comes after the start frame, flip 1. Two keys bring the count to 3, which
    // both marks in a row see, and the last key brings it to 4.
    EXPECT_EQ(mark_flips, (std::vector<uint32_t>{1, 3, 3, 4}));
}

TEST_F(viewer, RunWithoutKeysShowsTheStartFrame)
{
    open_file(pseudo_random_bytes(BIG, 6));
    viewer_run();
    EXPECT_EQ(memory_flip_count(), 1u);
    const Screen after_run = capture_screen();
    memory_platform_reset(MEMORY_SURFACE_WIDTH, SENTINEL);
    // The drawing calls below follow the global mode. Setting it here fixes raw as the expected
    // start mode, so a run that began with tiles would differ from this picture.
    mode = MODE_RAW;
    draw_status();
    draw_margin_stripes(256, 8);
    draw_address_column_for_mode(0);
    draw_view(0);
    EXPECT_TRUE(same_screen(after_run, capture_screen()));
}

// The seven-digit offsets paint x 48 of the first band; the view must repaint it.
TEST_F(viewer, RunDrawsTheViewOverTheAddressColumn)
{
    // The file is 4096 bytes of noise extended with zeros to 0x1100000 bytes, so KEY_LAST lands on
    // 0x10FFFFF, an offset of seven hexadecimal digits.
    open_file(pseudo_random_bytes(4096, 8), 0x1100000);
    memory_push_key(KEY_LAST);
    viewer_run();
    const Screen after_run = capture_screen();
    memory_platform_reset(MEMORY_SURFACE_WIDTH, SENTINEL);
    draw_status();
    draw_margin_stripes(256, 8);
    draw_address_column_for_mode(0x10FFFFF);
    draw_view(0x10FFFFF);
    EXPECT_TRUE(same_screen(after_run, capture_screen()));
    // The byte at that offset lies in the zero extension, so the view's first pixel has to be
    // colour 0. A digit's pixel left there by the address column would show.
    EXPECT_EQ(memory_pixel(VIEW_X, VIEW_Y), 0);
}

// The status line and the stripes are drawn only on frames after a width,
// format or mode command; the address column and the view on every frame.
// Drawing a piece again over a frame changes nothing when the frame drew it.
TEST_F(viewer, StatusAndStripesRedrawnOnlyWhenDirty)
{
    open_file(pseudo_random_bytes(BIG, 7));
    constexpr uint8_t PAINT = 7;
    const auto still_painted = [] {
        for (int32_t y = 8; y < 200; ++y)
            for (int32_t x = y < 192 ? 304 : 128; x < 320; ++x)
                if (memory_pixel(x, y) != PAINT)
                    return false;
        return true;
    };
    // Redraws the given pieces over the present screen and compares before with after. It takes a
    // plain function pointer, which the lambdas passed to it convert to because they capture
    // nothing.
    const auto frame_drew = [](void (*redraw)(uint32_t), uint32_t offset) {
        const Screen frame = capture_screen();
        redraw(offset);
        return same_screen(capture_screen(), frame);
    };
    // The view comes after the column here as well, since it has to repaint the pixels that long
    // offsets spill into it.
    const auto column_and_view = [](uint32_t offset) {
        draw_address_column_for_mode(offset);
        draw_view(offset);
    };
    const auto status_and_stripes = [](uint32_t) {
        draw_status();
        draw_margin_stripes(256, 8);
    };

    // The fixture's start is not used because it clears dirty, and the first frame has to draw the
    // status line and the stripes.
    viewer_start(&state);
    viewer_draw_frame(&state);
    EXPECT_FALSE(state.dirty);
    EXPECT_TRUE(frame_drew(status_and_stripes, 0));
    // Over the status line's right half and the stripes right of width 256.
    for (int32_t y = 8; y < 200; ++y)
        fill_span(y < 192 ? 304 : 128, y, y < 192 ? 16 : 192, PAINT);
    // Moves, digits that select no raw format, and no key at all: none of them may cause a redraw
    // of the status line or the stripes, while the column and the view must follow the offset each
    // time.
    for (KeyCode key : std::vector<KeyCode>{'+', KEY_DOWN, KEY_END, '0', '7', KEY_NONE}) {
        viewer_apply_key(&state, key);
        viewer_draw_frame(&state);
        EXPECT_TRUE(still_painted()) << "key " << key;
        EXPECT_TRUE(frame_drew(column_and_view, state.offset)) << "key " << key;
    }
    // Selects the raw format already in use. It still counts as a format command, and since the
    // width stays 256 the redraw helper's fixed width remains right.
    viewer_apply_key(&state, '6');
    EXPECT_TRUE(state.dirty);
    viewer_draw_frame(&state);
    EXPECT_FALSE(state.dirty);
    // The paint is still on the screen unless this frame drew over it, in which case drawing the
    // status line and stripes once more changes nothing.
    EXPECT_TRUE(frame_drew(status_and_stripes, 0));
    EXPECT_TRUE(frame_drew(column_and_view, state.offset));
}

} // namespace
