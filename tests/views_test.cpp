// The data views, pixel by pixel against a reference that decodes each pixel
// straight from the file's bytes, without the decoders.
#include "core/render/views.h"
#include "tests/support/cache_room.h"
#include "tests/support/view_fixture.h"

namespace {

using namespace view_test;

// pixels_per_byte and bytes_per_tile by table index, as the formats define them.
constexpr uint32_t RAW_PIXELS_PER_BYTE[RAW_FORMAT_COUNT] = {8, 4, 4, 2, 2, 1};
constexpr uint32_t TILE_BYTES[TILE_FORMAT_COUNT] = {8, 16, 16, 32, 32, 64, 64};

// Pixel k (from the left) of byte b in raw format i.
uint8_t raw_reference(uint32_t i, uint8_t b, uint32_t k)
{
    switch (i) {
    case 0: return (b >> (7 - k)) & 1;           // 1bpp hi
    case 1: return (b >> (6 - 2 * k)) & 3;       // 2bpp hi
    case 2: return (b >> (2 * k)) & 3;           // 2bpp lo
    case 3: return k == 0 ? b >> 4 : b & 15;     // 4bpp hi
    case 4: return k == 0 ? b & 15 : b >> 4;     // 4bpp lo
    default: return b;                           // byte
    }
}

struct views : ViewFixture {
    // Pixel (row r, column k) of the tile in format i whose first byte is at base.
    uint8_t tile_reference(uint32_t i, uint64_t base, uint32_t r, uint32_t k) const
    {
        const auto bit = [&](uint64_t at) { return (file_byte(base + at) >> (7 - k)) & 1; };
        switch (i) {
        case 0: return uint8_t(bit(r));                                    // 1bpp
        case 1: return uint8_t(bit(2 * r) | bit(2 * r + 1) << 1);          // 2bpp SNES
        case 2: return uint8_t(bit(r) | bit(r + 8) << 1);                  // 2bpp NES
        case 3:                                                            // 4bpp SNES
            return uint8_t(bit(2 * r) | bit(2 * r + 1) << 1 | bit(2 * r + 16) << 2 | bit(2 * r + 17) << 3);
        case 4: {                                                          // 4bpp Genesis
            const uint8_t b = file_byte(base + 4 * r + k / 2);
            return k % 2 == 0 ? b >> 4 : b & 15;
        }
        case 5: return file_byte(base + 8 * r + k);                        // byte
        default: {                                                         // 8bpp SNES
            uint32_t value = 0;
            for (uint32_t pair = 0; pair < 4; ++pair)
                value |= uint32_t(bit(2 * r + 16 * pair) | bit(2 * r + 16 * pair + 1) << 1) << (2 * pair);
            return uint8_t(value);
        }
        }
    }

    Screen expected_raw_view(uint32_t i, uint32_t width, uint32_t offset) const
    {
        Screen screen = sentinel_screen();
        const uint32_t per_byte = RAW_PIXELS_PER_BYTE[i];
        const uint32_t stride = width / per_byte;
        const uint32_t visible = width < 272 ? width : 272;
        for (uint32_t row = 0; row < 184; ++row) {
            const uint64_t start = uint64_t(offset) + uint64_t(row) * stride;
            const bool data = start < file_size && stride > 0;
            for (uint32_t x = 0; x < visible; ++x)
                at(screen, VIEW_X + int32_t(x), VIEW_Y + int32_t(row)) =
                    data ? raw_reference(i, file_byte(start + x / per_byte), x % per_byte) : 0;
        }
        return screen;
    }

    // Tiles are drawn whole, so a visible width that is not a multiple of 8
    // still shows a full last tile.
    Screen expected_tile_view(uint32_t i, uint32_t width, uint32_t offset) const
    {
        Screen screen = sentinel_screen();
        const uint32_t stride = width / 8 * TILE_BYTES[i];
        const uint32_t visible = width < 272 ? width : 272;
        const uint32_t drawn = (visible + 7) / 8 * 8;
        for (uint32_t tile_row = 0; tile_row < 23; ++tile_row) {
            const uint64_t start = uint64_t(offset) + uint64_t(tile_row) * stride;
            const bool data = start < file_size && stride > 0;
            for (uint32_t x = 0; x < drawn; ++x)
                for (uint32_t r = 0; r < 8; ++r)
                    at(screen, VIEW_X + int32_t(x), VIEW_Y + int32_t(8 * tile_row + r)) =
                        data ? tile_reference(i, start + x / 8 * TILE_BYTES[i], r, x % 8) : 0;
        }
        return screen;
    }

    // Draws through draw_view with the given format current and compares the
    // whole screen: outside the columns the view owns the sentinel must stay.
    ::testing::AssertionResult view_matches(ViewMode view_mode, uint32_t i, uint32_t width, uint32_t offset)
    {
        mode = view_mode;
        memory_platform_reset(MEMORY_SURFACE_WIDTH, SENTINEL);
        Screen expected;
        if (view_mode == MODE_TILE) {
            current_tile_format = i;
            tile_formats[i].width = width;
            expected = expected_tile_view(i, width, offset);
        } else {
            current_raw_format = i;
            raw_formats[i].width = width;
            expected = expected_raw_view(i, width, offset);
        }
        draw_view(offset);
        return same_screen(capture_screen(), expected);
    }
};

struct ViewCase {
    const char* name;
    ViewMode mode;
    uint32_t format;
    uint32_t width;
    uint32_t file_bytes;
    uint32_t offset;
};

// name, mode, format index, width, file size, start offset
const ViewCase view_cases[] = {
    {"empty file, raw", MODE_RAW, 5, 256, 0, 0},
    {"empty file, tile", MODE_TILE, 1, 128, 0, 0},
    {"raw file ends inside the visible part of a row", MODE_RAW, 5, 256, 1000, 0},
    {"raw 4bpp file ends inside a row", MODE_RAW, 4, 256, 1000, 3},
    {"raw file ends past the visible part of a row", MODE_RAW, 5, 300, 1000, 0},
    {"tile file ends inside a tile", MODE_TILE, 1, 128, 256 * 2 + 16 * 5 + 7, 0},
    {"Genesis file ends inside a tile", MODE_TILE, 4, 256, 1024 + 32 * 3 + 13, 0},
    {"raw byte wider than the view", MODE_RAW, 5, 300, 100000, 7},
    {"8bpp SNES wider than the view", MODE_TILE, 6, 512, 100000, 64},
    {"raw byte one pixel wide", MODE_RAW, 5, 1, 500, 3},
    {"raw 1bpp one byte wide", MODE_RAW, 0, 8, 500, 2},
    {"raw 2bpp lo one byte wide", MODE_RAW, 2, 4, 500, 1},
    {"raw stride 0 (1bpp, 4 pixels)", MODE_RAW, 0, 4, 1000, 0},
    {"raw stride 0 (2bpp, 2 pixels)", MODE_RAW, 1, 2, 1000, 5},
    {"tile stride 0 (4 pixels) draws one empty tile per row", MODE_TILE, 1, 4, 1000, 0},
    {"tile width 0 draws nothing", MODE_TILE, 1, 0, 1000, 0},
    {"start offset at the end of the file", MODE_RAW, 5, 256, 1000, 1000},
    {"tile start offset at the last byte", MODE_TILE, 5, 256, 1000, 999},
};

void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

class views_table : public views, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(views_table, MatchTheReference)
{
    const ViewCase& c = GetParam();
    open_file(pseudo_random_bytes(c.file_bytes, c.file_bytes + 1));
    EXPECT_TRUE(view_matches(c.mode, c.format, c.width, c.offset));
}

INSTANTIATE_TEST_SUITE_P(cases, views_table, ::testing::ValuesIn(view_cases),
                         [](const ::testing::TestParamInfo<ViewCase>& p) { return test_name(p.param.name); });

// Every format at its start width; the narrow tile formats leave the margin
// (x 176-319 at width 128) to the stripes.
TEST_F(views, EveryFormatAtItsStartWidth)
{
    open_file(pseudo_random_bytes(100000, 77));
    for (uint32_t offset : {0u, 40001u, 99999u}) {
        for (uint32_t i = 0; i < RAW_FORMAT_COUNT; ++i)
            EXPECT_TRUE(view_matches(MODE_RAW, i, RAW_START_WIDTHS[i], offset)) << raw_formats[i].name << " at " << offset;
        for (uint32_t i = 0; i < TILE_FORMAT_COUNT; ++i)
            EXPECT_TRUE(view_matches(MODE_TILE, i, TILE_START_WIDTHS[i], offset)) << tile_formats[i].name << " at " << offset;
    }
}

TEST_F(views, CutRowShowsTheLastBytesThenColourZero)
{
    // Spelled out once beside the reference: raw byte, width 256, 1000 bytes
    // of 0xFF: row 3 holds the bytes 768-999, then zeros.
    open_file(std::vector<uint8_t>(1000, 0xFF));
    draw_view(0);
    EXPECT_EQ(memory_pixel(VIEW_X + 231, VIEW_Y + 3), 0xFF);
    EXPECT_EQ(memory_pixel(VIEW_X + 232, VIEW_Y + 3), 0);
    EXPECT_EQ(memory_pixel(VIEW_X + 255, VIEW_Y + 2), 0xFF);
    EXPECT_EQ(memory_pixel(VIEW_X, VIEW_Y + 4), 0);
    EXPECT_EQ(memory_pixel(VIEW_X + 256, VIEW_Y), SENTINEL);
}

// Rows whose offsets pass 2^32 lie past the end of the file: they must be
// blank, not rows from the file's start.
TEST_F(views, RowsPast4GiBAreBlank)
{
    if (!cache_has_room_for_largest_file())
        GTEST_SKIP() << "the cache cannot reserve a 4 GiB file's buffer here";
    open_file(std::vector<uint8_t>(0x20000, 0x5A), FILE_SIZE_LIMIT);
    ASSERT_EQ(file_size, FILE_SIZE_LIMIT);
    const uint32_t offset = FILE_SIZE_LIMIT - 1;
    // Row 17 (65,536 bytes per row) would wrap to offset 0xFFFF.
    EXPECT_TRUE(view_matches(MODE_RAW, 5, 65536, offset));
    EXPECT_TRUE(view_matches(MODE_TILE, 0, 65536, offset));
    EXPECT_EQ(memory_pixel(VIEW_X, VIEW_Y + 8 * 17), 0);
}

struct PageCase {
    const char* name;
    ViewMode mode;
    uint32_t format;
    uint32_t width;
    uint32_t file_pages;
    uint32_t offset;
    uint32_t first_read; // pages first_read to last_read are read, no others
    uint32_t last_read;
};

// name, mode, format, width, file size in pages, offset, pages read
const PageCase page_cases[] = {
    {"a narrow picture reads only its own pages", MODE_RAW, 5, 256, 10, 5 * 65536 - 100, 4, 5},
    {"each row fetches its whole stride", MODE_RAW, 5, 65536, 40, 0, 0, 39},
    {"an unaligned wide row touches the spare page", MODE_RAW, 5, 65536, 40, 1, 0, 40},
    {"each row of tiles fetches its whole stride", MODE_TILE, 0, 65536, 30, 0, 0, 22},
    {"no fetch at the end of the file", MODE_RAW, 5, 256, 3, 3 * 65536, 99, 0},
};

TEST_F(views, FetchesReadOnlyThePagesOfTheRowsShown)
{
    for (const PageCase& c : page_cases) {
        SCOPED_TRACE(c.name);
        if (opened)
            cache_close();
        opened = false;
        open_file(pseudo_random_bytes(size_t(c.file_pages) * PAGE_SIZE, c.file_pages));
        EXPECT_TRUE(view_matches(c.mode, c.format, c.width, c.offset));
        for (uint32_t page = 0; page < page_count; ++page)
            EXPECT_EQ(page_read(page), page >= c.first_read && page <= c.last_read) << "page " << page;
    }
}

} // namespace
