// The bit-spread table, the raw and tile decoders and the two format tables.
// Every decoder reads from bytes placed right before an inaccessible page and
// writes between canaries, so one byte read or written too many shows.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/formats/formats.h"
#include "tests/support/guarded_source.h"
#include "tests/support/start_state.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Tile = std::array<uint8_t, 64>;

// A destination with canary bytes before and after the room the decoder may use.
constexpr uint8_t CANARY = 0xC5;
// Sixteen bytes are two rows of 8 pixels, so a decoder that writes a whole row too many on either
// side still lands in the canaries, inside the vector, and gets reported.
constexpr size_t PAD = 16;

class Destination {
public:
    // The room itself starts out filled with canaries too: a room of 64 makes 96 bytes, all 0xC5.
    // A pixel that a decoder leaves out therefore reads back as 0xC5, not as a plausible 0.
    explicit Destination(size_t room) : bytes_(PAD + room + PAD, CANARY) {}
    uint8_t* start() { return bytes_.data() + PAD; }
    // Counts from start(), not from the front of the vector, and does not check the range: i must
    // stay below the room given to the constructor.
    uint8_t at(size_t i) const { return bytes_[PAD + i]; }
    // The written part is [0, written); all else must still be canaries.
    ::testing::AssertionResult untouched_outside(size_t written) const
    {
        // The scan covers the unused end of the room as well as the padding. With a room of 272
        // and 264 written, the bytes at 16 to 279 are passed over and the last 8 of the room must
        // still be canaries.
        for (size_t i = 0; i < bytes_.size(); ++i) {
            const bool inside = i >= PAD && i < PAD + written;
            // The message counts from the decoder's start. The signed casts let a write before it
            // show as a negative offset: vector index 15 is reported as -1.
            if (!inside && bytes_[i] != CANARY)
                return ::testing::AssertionFailure()
                       << "destination byte " << int64_t(i) - int64_t(PAD) << " written, only 0.." << written
                       << " may be";
        }
        return ::testing::AssertionSuccess();
    }

private:
    Bytes bytes_;
};

// GoogleTest builds a new fixture for each test, but the format tables, the mode and the current
// formats are globals that outlive it. A test that changes them has to put the start state back,
// since the table tests compare against it without a restart of their own.
class formats : public ::testing::Test {
protected:
    // Filling the table before each test lets any one of them run alone or in another order.
    void SetUp() override { spread_init(); }

    // Decodes exactly the bytes of one tile, and checks that all 64 pixels and
    // no more were written.
    Tile decode_tile(TileDecoder decode, const Bytes& tile_bytes)
    {
        // The room is exactly one tile, so the byte after pixel 63 is already a canary.
        Destination destination(64);
        // The length of tile_bytes sets the read limit: its last byte lies against the
        // inaccessible page, so callers must pass one whole tile and no spare bytes.
        decode(source_.place(tile_bytes), destination.start());
        // An EXPECT, since the ASSERT macros return without a value and do not compile in a
        // function that returns a Tile.
        EXPECT_TRUE(destination.untouched_outside(64));
        Tile tile;
        for (size_t i = 0; i < 64; ++i)
            tile[i] = destination.at(i);
        return tile;
    }

    GuardedSource source_;
};

Bytes read_file(const std::string& name)
{
    // A file that cannot be opened gives an empty result, not an error, so callers must check the
    // size. The stream buffer iterators below take each byte as it is, where formatted reading
    // would drop those that look like white space.
    std::ifstream in(std::string(PELK_SOURCE_DIR) + "/tests/data/tiles/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// --- Bit-spread table -------------------------------------------------------

TEST_F(formats, SpreadEntryHoldsEachBitAsAByteMostSignificantFirst)
{
    // Written out by hand, so that the formula used for the full table below is not the only
    // witness. 0xA5 is 1010 0101 and reads left to right as its entry.
    const struct {
        uint8_t b;
        uint8_t entry[8];
    } cases[] = {
        {0x00, {0, 0, 0, 0, 0, 0, 0, 0}}, {0x01, {0, 0, 0, 0, 0, 0, 0, 1}}, {0x80, {1, 0, 0, 0, 0, 0, 0, 0}},
        {0xA5, {1, 0, 1, 0, 0, 1, 0, 1}}, {0xFF, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(0, std::memcmp(bit_spread[c.b], c.entry, 8)) << "entry " << int(c.b);

    // Byte k holds bit 7 - k. For b = 0xA5 and k = 2, 165 >> 5 is 5, whose lowest bit is 1, as in
    // the third place of the entry above.
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(bit_spread[b][k], (b >> (7 - k)) & 1) << "entry " << b << " byte " << k;

    // SetUp has filled the table already, so this call is a repeat: it must give the same table,
    // not build on the old values.
    BitSpreadTable first;
    std::memcpy(first, bit_spread, sizeof first);
    spread_init();
    EXPECT_EQ(0, std::memcmp(first, bit_spread, sizeof first));
}

// Entries as 64-bit words merge plane by plane into pixel values without
// carrying from one pixel into the next.
TEST_F(formats, SpreadWordsMergeEightPlanes)
{
    const struct {
        const char* what;
        uint8_t planes[8]; // P0 to P7
        uint8_t pixels[8];
    } cases[] = {
        {"all 0xFF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {255, 255, 255, 255, 255, 255, 255, 255}},
        {"P7 = 0x80", {0, 0, 0, 0, 0, 0, 0, 0x80}, {128, 0, 0, 0, 0, 0, 0, 0}},
        {"P0 = 0xFF", {0xFF, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"plane j sets pixel j", {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, {1, 2, 4, 8, 16, 32, 64, 128}},
    };
    for (const auto& c : cases) {
        // The highest plane goes in first and is shifted once for each plane after it, so plane j
        // ends at bit j of every pixel. With P7 = 0x80 the first byte starts as 1 and is 128 after
        // seven shifts. Bytes that start as 0 or 1 reach at most 255, so no bit crosses into the
        // next pixel.
        uint64_t word = spread_word(c.planes[7]);
        for (int j = 6; j >= 0; --j)
            word = (word << 1) | spread_word(c.planes[j]);
        uint8_t pixels[8];
        // Copying the word out in memory order makes its first byte in memory the leftmost pixel,
        // with no shifts here that would depend on the machine's byte order.
        std::memcpy(pixels, &word, 8);
        EXPECT_EQ(0, std::memcmp(pixels, c.pixels, 8)) << c.what;
    }
}

// Entry times (fg ^ bg), XOR bg in every byte, is fg where a bit is set and
// bg elsewhere, for every entry: the glyph colouring of the drawing code.
TEST_F(formats, SpreadWordsColourGlyphRows)
{
    // The first two pairs give the largest factor, 0xFF, where a carry would show first. The pair
    // 7, 7 gives the factor 0, so the row must be plain background.
    const struct {
        uint8_t fg, bg;
    } colours[] = {{0xFF, 0x00}, {0x00, 0xFF}, {0xA5, 0x5A}, {7, 7}, {92, 112}};
    for (const auto& c : colours)
        for (int b = 0; b < 256; ++b) {
            // Multiplication binds tighter than XOR, so both products are formed first. For fg 92
            // and bg 112 the factor is 44: a set bit gives 44 ^ 112 = 92, a clear one 0 ^ 112 =
            // 112. Each byte of the entry is 0 or 1 and the factor at most 255, so no product
            // spills into its neighbour.
            const uint64_t row = spread_word(uint8_t(b)) * uint64_t(c.fg ^ c.bg) ^ c.bg * 0x0101010101010101ull;
            uint8_t pixels[8];
            std::memcpy(pixels, &row, 8);
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ(pixels[k], (b >> (7 - k)) & 1 ? c.fg : c.bg)
                    << "row byte " << b << " fg " << int(c.fg) << " bg " << int(c.bg) << " pixel " << k;
        }
}

// --- Raw decoders -----------------------------------------------------------

// decoder, pixels per byte, the pixels of the byte 0xB4 (1011 0100).
struct RawCase {
    const char* name;
    RawDecoder decode;
    uint32_t per_byte;
    // In the order the decoder writes them; the length must equal per_byte, as the expected output
    // is built from this list.
    Bytes b4;
};
// As pairs of bits 0xB4 is 10 11 01 00, four different values, so the order shows: the hi decoder
// gives 2, 3, 1, 0 and the lo decoder the reverse. The halves 1011 and 0100 do the same for 4bpp
// with 11 and 4.
const RawCase raw_cases[] = {
    {"1bpp hi", raw_decode_1bpp_hi, 8, {1, 0, 1, 1, 0, 1, 0, 0}},
    {"2bpp hi", raw_decode_2bpp_hi, 4, {2, 3, 1, 0}},
    {"2bpp lo", raw_decode_2bpp_lo, 4, {0, 1, 3, 2}},
    {"4bpp hi", raw_decode_4bpp_hi, 2, {11, 4}},
    {"4bpp lo", raw_decode_4bpp_lo, 2, {4, 11}},
    {"byte", raw_decode_byte, 1, {180}},
};

// Count rounded down to whole bytes: m pixels from m / per_byte bytes, the
// bytes alternating 0xB4 and its complement 0x4B, whose pixels are the
// complements of those of 0xB4.
TEST_F(formats, RawDecodersReadAndWriteOnlyWholeBytes)
{
    for (const RawCase& c : raw_cases) {
        const uint32_t per = c.per_byte;
        // 8 / per is the number of bits in a pixel: 8 pixels per byte give 1, 4 give 3, 2 give 15
        // and 1 gives 255.
        const uint8_t max_value = uint8_t((1u << (8 / per)) - 1);
        // Counts on both sides of one and two whole bytes, then a long run. 272 divides evenly by
        // each per_byte and is also the room of the destination, so no count here may exceed it.
        const uint32_t counts[] = {0, 1, per - 1, per, per + 1, 2 * per - 1, 2 * per, 271, 272};
        for (uint32_t count : counts) {
            SCOPED_TRACE(std::string(c.name) + " count " + std::to_string(count));
            // A count below per gives 0 bytes: the source is then empty, and the decoder may
            // neither read nor write.
            const uint32_t bytes = count / per;
            Bytes source(bytes);
            Bytes want;
            for (uint32_t i = 0; i < bytes; ++i) {
                source[i] = i % 2 ? 0x4B : 0xB4;
                // For 2bpp hi, 0x4B is 01 00 10 11 and must give 1, 0, 2, 3, which is 3 minus each
                // of 2, 3, 1, 0.
                for (uint8_t pixel : c.b4)
                    want.push_back(i % 2 ? uint8_t(max_value - pixel) : pixel);
            }
            Destination destination(272);
            c.decode(source_.place(source), destination.start(), count);
            // The limit is the whole-byte pixels, not count: 271 pixels at 8 per byte come from 33
            // bytes and make 264, so pixels 264 to 270 must stay untouched.
            EXPECT_TRUE(destination.untouched_outside(want.size()));
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(destination.at(i), want[i]) << "pixel " << i;
        }
    }
}

// --- Tile decoders ----------------------------------------------------------

// decoder and its tile size; the non-zero source bytes; the rows of the
// result that are not all zero.
struct TileCase {
    const char* name;
    TileDecoder decode;
    uint32_t bytes_per_tile;
    // Pairs of byte offset and value.
    std::vector<std::pair<uint32_t, uint8_t>> source;
    // Pairs of row number and its 8 pixels.
    std::vector<std::pair<uint32_t, std::array<uint8_t, 8>>> rows;
};
// In the SNES 2bpp case byte 0 is plane 0 (1111 0000) and byte 1 is plane 1 (1100 1100), so the
// first pixel is 1 + 2 = 3 and the third 1. NES keeps plane 1 eight bytes on. SNES 4bpp adds
// planes 2 and 3 at bytes 16 and 17: its second pixel is 3 + 0 + 8 = 11. In the 8bpp case byte 49
// is plane 7 of row 0, worth 128, and byte 14 is plane 0 of row 7, worth 1.
const TileCase tile_cases[] = {
    {"2bpp SNES", tile_decode_2bpp_snes, 16, {{0, 0xF0}, {1, 0xCC}}, {{0, {3, 3, 1, 1, 2, 2, 0, 0}}}},
    {"2bpp NES", tile_decode_2bpp_nes, 16, {{0, 0xF0}, {8, 0xCC}}, {{0, {3, 3, 1, 1, 2, 2, 0, 0}}}},
    {"4bpp SNES", tile_decode_4bpp_snes, 32, {{0, 0xF0}, {1, 0xCC}, {16, 0xAA}, {17, 0xFF}},
     {{0, {15, 11, 13, 9, 14, 10, 12, 8}}}},
    {"8bpp SNES", tile_decode_8bpp_snes, 64, {{49, 0x80}, {14, 0x01}},
     {{0, {128, 0, 0, 0, 0, 0, 0, 0}}, {7, {0, 0, 0, 0, 0, 0, 0, 1}}}},
    {"4bpp Genesis", tile_decode_4bpp_genesis, 32, {{0, 0x12}, {1, 0x34}}, {{0, {1, 2, 3, 4, 0, 0, 0, 0}}}},
    {"1bpp", tile_decode_1bpp, 8, {{3, 0x81}}, {{3, {1, 0, 0, 0, 0, 0, 0, 1}}}},
    {"byte", tile_decode_byte, 64, {{0, 9}, {63, 200}}, {{0, {9, 0, 0, 0, 0, 0, 0, 0}}, {7, {0, 0, 0, 0, 0, 0, 0, 200}}}},
};

TEST_F(formats, TileDecodersGiveTheWorkedExamples)
{
    for (const TileCase& c : tile_cases) {
        SCOPED_TRACE(c.name);
        Bytes source(c.bytes_per_tile);
        for (const auto& [offset, value] : c.source)
            source[offset] = value;
        // Starts as zeros, so the rows a case does not list are checked to be zero as well.
        Tile want{};
        for (const auto& [row, pixels] : c.rows)
            std::memcpy(&want[8 * row], pixels.data(), 8);
        EXPECT_EQ(decode_tile(c.decode, source), want);
    }
}

// Whatever the bytes hold, each decoder stops at bytes_per_tile.
TEST_F(formats, TilesOfAllOnesGiveTheLargestValue)
{
    // Goes by position in tile_formats, so a format added or moved there needs its value at the
    // same index here. An entry left out would be expected as 0.
    const uint8_t largest[TILE_FORMAT_COUNT] = {1, 3, 3, 15, 15, 255, 255};
    for (uint32_t i = 0; i < TILE_FORMAT_COUNT; ++i) {
        const TileFormat& format = tile_formats[i];
        SCOPED_TRACE(format.name);
        Tile want;
        want.fill(largest[i]);
        // The source length comes from the table, not from the test: a bytes_per_tile smaller than
        // what the decoder reads sends it into the inaccessible page.
        EXPECT_EQ(decode_tile(format.decode, Bytes(format.bytes_per_tile, 0xFF)), want);
    }
}

// Files made by third-party encoders: tile k of the 16x8 picture is columns
// 8k to 8k+7 of the PGM's samples.
TEST_F(formats, TileDecodersMatchThirdPartyEncoders)
{
    // Two encodings share each of the 2, 4 and 8 bpp pictures, so both decoders of a depth must
    // arrive at the same pixels.
    const struct {
        const char* tiles;
        const char* picture;
        TileDecoder decode;
        uint32_t bytes_per_tile;
    } fixtures[] = {
        {"tiny_1bpp.bin", "tiny_1bpp_16x8.pgm", tile_decode_1bpp, 8},
        {"tiny_snes2.bin", "tiny_2bpp_16x8.pgm", tile_decode_2bpp_snes, 16},
        {"tiny_nes2.bin", "tiny_2bpp_16x8.pgm", tile_decode_2bpp_nes, 16},
        {"tiny_snes4.bin", "tiny_4bpp_16x8.pgm", tile_decode_4bpp_snes, 32},
        {"tiny_gen4.bin", "tiny_4bpp_16x8.pgm", tile_decode_4bpp_genesis, 32},
        {"tiny_snes8.bin", "tiny_8bpp_16x8.pgm", tile_decode_8bpp_snes, 64},
        {"tiny_byte8.bin", "tiny_8bpp_16x8.pgm", tile_decode_byte, 64},
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.tiles);
        const Bytes tiles = read_file(f.tiles);
        // Two tiles side by side make the 16 columns. This also stops the test on a file that
        // could not be read, before the slices below would run past the end.
        ASSERT_EQ(tiles.size(), 2 * size_t(f.bytes_per_tile));

        // Binary PGM: "P5", width, height, maxval, one whitespace byte, samples.
        const Bytes pgm = read_file(f.picture);
        std::istringstream header(std::string(pgm.begin(), pgm.end()));
        std::string magic;
        int width = 0, height = 0, maxval = 0;
        header >> magic >> width >> height >> maxval;
        // Takes exactly the one white space byte after maxval. Skipping white space with >> would
        // also swallow first samples whose values happen to be such characters.
        header.get();
        // The read position is now the offset of the first sample: 12 for a header of "P5", "16 8"
        // and "255" with one separator after each field.
        const size_t samples = size_t(header.tellg());
        ASSERT_EQ(magic, "P5");
        ASSERT_EQ(width, 16);
        ASSERT_EQ(height, 8);
        ASSERT_EQ(pgm.size(), samples + 16 * 8);

        for (uint32_t k = 0; k < 2; ++k) {
            const Bytes tile_bytes(tiles.begin() + k * f.bytes_per_tile, tiles.begin() + (k + 1) * f.bytes_per_tile);
            const Tile tile = decode_tile(f.decode, tile_bytes);
            // A picture row is 16 samples long, a tile row 8. For tile 1, row 2, column 3 the
            // sample is 32 + 8 + 3 = 43 and the tile pixel 19. Samples are compared unscaled, as
            // pixel values.
            for (size_t r = 0; r < 8; ++r)
                for (size_t c = 0; c < 8; ++c)
                    EXPECT_EQ(tile[8 * r + c], pgm[samples + 16 * r + 8 * k + c])
                        << "tile " << k << " row " << r << " column " << c;
        }
    }
}

// --- Format tables ----------------------------------------------------------

TEST_F(formats, RawTableListsTheSixFormatsThenEnds)
{
    // Within a row the numbers are tied: 8 / pixels_per_byte bits make the colour count, so 4
    // pixels per byte go with 4 colours and 2 with 16.
    const RawFormat want[RAW_FORMAT_COUNT] = {
        {1, "[raw:1bpp hi]", raw_decode_1bpp_hi, 8, 2, 256}, {2, "[raw:2bpp hi]", raw_decode_2bpp_hi, 4, 4, 256},
        {3, "[raw:2bpp lo]", raw_decode_2bpp_lo, 4, 4, 256}, {4, "[raw:4bpp hi]", raw_decode_4bpp_hi, 2, 16, 256},
        {5, "[raw:4bpp lo]", raw_decode_4bpp_lo, 2, 16, 256}, {6, "[raw:byte]", raw_decode_byte, 1, 256, 256},
    };
    for (uint32_t i = 0; i < RAW_FORMAT_COUNT; ++i) {
        const RawFormat& got = raw_formats[i];
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(got.key, want[i].key);
        EXPECT_STREQ(got.name, want[i].name);
        EXPECT_EQ(got.decode, want[i].decode);
        EXPECT_EQ(got.pixels_per_byte, want[i].pixels_per_byte);
        EXPECT_EQ(got.colour_count, want[i].colour_count);
        EXPECT_EQ(got.width, want[i].width);
    }
    // The table has one element more than RAW_FORMAT_COUNT, an all-zero end entry, so this index
    // is still inside it.
    const RawFormat& end = raw_formats[RAW_FORMAT_COUNT];
    EXPECT_EQ(end.key, 0u);
    EXPECT_EQ(end.name, nullptr);
    EXPECT_EQ(end.decode, nullptr);
    // The OR is 0 only if each of the three fields is 0.
    EXPECT_EQ(end.pixels_per_byte | end.colour_count | end.width, 0u);

    EXPECT_EQ(mode, MODE_RAW);
    EXPECT_EQ(current_raw_format, 5u);
}

TEST_F(formats, TileTableListsTheSevenFormatsThenEnds)
{
    // bytes_per_tile is 8 times the bits per pixel, as 64 pixels share them: 2 bits take 16 bytes,
    // 4 take 32, 8 take 64. The byte format has key 6 and stands before 8bpp SNES.
    const TileFormat want[TILE_FORMAT_COUNT] = {
        {1, "[8x8:1bpp hi]", tile_decode_1bpp, 8, 2, 8, 8, 256},
        {2, "[8x8:2bpp SNES]", tile_decode_2bpp_snes, 16, 4, 8, 8, 128},
        {3, "[8x8:2bpp NES]", tile_decode_2bpp_nes, 16, 4, 8, 8, 128},
        {4, "[8x8:4bpp SNES]", tile_decode_4bpp_snes, 32, 16, 8, 8, 128},
        {5, "[8x8:4bpp Genesis]", tile_decode_4bpp_genesis, 32, 16, 8, 8, 256},
        {6, "[8x8:byte]", tile_decode_byte, 64, 256, 8, 8, 256},
        {7, "[8x8:8bpp SNES]", tile_decode_8bpp_snes, 64, 256, 8, 8, 128},
    };
    for (uint32_t i = 0; i < TILE_FORMAT_COUNT; ++i) {
        const TileFormat& got = tile_formats[i];
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(got.key, want[i].key);
        EXPECT_STREQ(got.name, want[i].name);
        EXPECT_EQ(got.decode, want[i].decode);
        EXPECT_EQ(got.bytes_per_tile, want[i].bytes_per_tile);
        EXPECT_EQ(got.colour_count, want[i].colour_count);
        EXPECT_EQ(got.tile_width, want[i].tile_width);
        EXPECT_EQ(got.tile_height, want[i].tile_height);
        EXPECT_EQ(got.width, want[i].width);
    }
    const TileFormat& end = tile_formats[TILE_FORMAT_COUNT];
    EXPECT_EQ(end.key, 0u);
    EXPECT_EQ(end.name, nullptr);
    EXPECT_EQ(end.decode, nullptr);
    EXPECT_EQ(end.bytes_per_tile | end.colour_count | end.tile_width | end.tile_height | end.width, 0u);

    EXPECT_EQ(current_tile_format, 1u);
}

// A viewer that shows one file after another starts each as the program starts.
TEST_F(formats, RestartBringsBackTheStartState)
{
    // Each value set here differs from its start value, widths 8 and 8192 against 256 and 128
    // included, so a restart that missed one of them would show.
    mode = MODE_TILE;
    current_raw_format = 0;
    current_tile_format = 4;
    raw_formats[2].width = 8;
    tile_formats[6].width = 8192;
    // Besides being what is tested, this call leaves the shared globals in the start state for
    // tests that run later in the same process.
    formats_restart();
    EXPECT_EQ(mode, MODE_RAW);
    EXPECT_EQ(current_raw_format, 5u);
    EXPECT_EQ(current_tile_format, 1u);
    // Goes through all widths, not just the two changed ones, so a restart that put a wrong width
    // into another entry fails too.
    for (uint32_t i = 0; i < RAW_FORMAT_COUNT; ++i)
        EXPECT_EQ(raw_formats[i].width, RAW_START_WIDTHS[i]) << raw_formats[i].name;
    for (uint32_t i = 0; i < TILE_FORMAT_COUNT; ++i)
        EXPECT_EQ(tile_formats[i].width, TILE_START_WIDTHS[i]) << tile_formats[i].name;
}

} // namespace
