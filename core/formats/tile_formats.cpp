#include "core/formats/formats.h"

#include <cstring>

namespace {

// Planar 8x8 tile: row r has one byte per bit plane at RowStride * r plus the
// plane's offset, plane 0 (the least significant bit) first; the most
// significant bit of each byte is column 0. Each row is merged as one word:
// start from the highest plane, then shift left and OR in the next lower one.
template <uint32_t RowStride, uint32_t... PlaneOffsets>
void tile_decode_planar(const uint8_t* source, uint8_t* destination)
{
    constexpr uint32_t offsets[] = {PlaneOffsets...};
    constexpr int planes = sizeof...(PlaneOffsets);
    // The loop's own counting would add a sixth to the 8bpp decoder's work.
#pragma GCC unroll 8
    for (uint32_t r = 0; r < 8; ++r) {
        const uint8_t* row = source + RowStride * r;
        uint64_t word = spread_word(row[offsets[planes - 1]]);
        for (int j = planes - 2; j >= 0; --j)
            word = (word << 1) | spread_word(row[offsets[j]]);
        std::memcpy(destination + 8 * r, &word, 8);
    }
}

} // namespace

// 8 bytes: plane 0 at r.
void tile_decode_1bpp(const uint8_t* source, uint8_t* destination)
{
    raw_decode_1bpp_hi(source, destination, 64);
}

// 16 bytes: planes 0, 1 at 2r, 2r+1.
void tile_decode_2bpp_snes(const uint8_t* source, uint8_t* destination)
{
    tile_decode_planar<2, 0, 1>(source, destination);
}

// 16 bytes: plane 0 at r, plane 1 at r+8.
void tile_decode_2bpp_nes(const uint8_t* source, uint8_t* destination)
{
    tile_decode_planar<1, 0, 8>(source, destination);
}

// 32 bytes: two 2bpp SNES blocks, planes 0-1 at 2r, 2r+1 and 2-3 at 2r+16, 2r+17.
void tile_decode_4bpp_snes(const uint8_t* source, uint8_t* destination)
{
    tile_decode_planar<2, 0, 1, 16, 17>(source, destination);
}

// 32 bytes: row r is bytes 4r to 4r+3, the left pixel of each in its high nibble.
void tile_decode_4bpp_genesis(const uint8_t* source, uint8_t* destination)
{
    raw_decode_4bpp_hi(source, destination, 64);
}

// 64 bytes: pixel (r, k) is byte 8r+k.
void tile_decode_byte(const uint8_t* source, uint8_t* destination)
{
    std::memcpy(destination, source, 64);
}

// 64 bytes: four 2bpp SNES blocks, 16 bytes apart, for planes 0-1, 2-3, 4-5, 6-7.
void tile_decode_8bpp_snes(const uint8_t* source, uint8_t* destination)
{
    tile_decode_planar<2, 0, 1, 16, 17, 32, 33, 48, 49>(source, destination);
}

// key, name, decode, bytes_per_tile, colour_count, tile_width, tile_height, width
TileFormat tile_formats[TILE_FORMAT_COUNT + 1] = {
    {1, "[8x8:1bpp hi]", tile_decode_1bpp, 8, 2, 8, 8, 256},
    {2, "[8x8:2bpp SNES]", tile_decode_2bpp_snes, 16, 4, 8, 8, 128},
    {3, "[8x8:2bpp NES]", tile_decode_2bpp_nes, 16, 4, 8, 8, 128},
    {4, "[8x8:4bpp SNES]", tile_decode_4bpp_snes, 32, 16, 8, 8, 128},
    {5, "[8x8:4bpp Genesis]", tile_decode_4bpp_genesis, 32, 16, 8, 8, 256},
    {6, "[8x8:byte]", tile_decode_byte, 64, 256, 8, 8, 256},
    {7, "[8x8:8bpp SNES]", tile_decode_8bpp_snes, 64, 256, 8, 8, 128},
    {0, nullptr, nullptr, 0, 0, 0, 0, 0},
};

uint32_t current_tile_format = 1;
