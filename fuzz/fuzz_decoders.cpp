// Every raw and tile decoder on any bytes and any pixel count. The source sits
// in a heap block of exactly the size the decoder may read, so ASan stops any
// read past it; the destination is followed by a canary that must survive, and
// every pixel written must match the packing worked out bit by bit.
#include "core/formats/formats.h"
#include "fuzz/check.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t CANARY = 0xA5;
constexpr size_t CANARY_BYTES = 64;
constexpr uint32_t COUNT_MASK = 0xFFF; // well past the 272 pixels a view decodes

// A raw packing: bits per pixel and whether the leftmost pixel sits in the high bits.
struct RawReference {
    RawDecoder decode;
    uint32_t bits;
    bool high_first;
};

constexpr RawReference raw_references[] = {
    {raw_decode_1bpp_hi, 1, true}, {raw_decode_2bpp_hi, 2, true}, {raw_decode_2bpp_lo, 2, false},
    {raw_decode_4bpp_hi, 4, true}, {raw_decode_4bpp_lo, 4, false}, {raw_decode_byte, 8, true},
};

uint8_t raw_pixel(const RawReference& packing, const uint8_t* source, uint32_t i)
{
    const uint32_t per_byte = 8 / packing.bits;
    const uint32_t k = i % per_byte;
    const uint32_t field = packing.high_first ? per_byte - 1 - k : k;
    return uint8_t((source[i / per_byte] >> (field * packing.bits)) & ((1u << packing.bits) - 1));
}

enum TileLayout { PLANAR, NIBBLES, BYTES };

// A tile layout. Planar: plane j's byte for row r is at row_stride * r +
// planes[j]. Nibbles: row r is 4 bytes from 4r, left pixel high. Bytes: 8r + k.
struct TileReference {
    TileDecoder decode;
    uint32_t bytes_per_tile;
    TileLayout layout;
    uint32_t row_stride;
    std::vector<uint32_t> planes;
};

const TileReference tile_references[] = {
    {tile_decode_1bpp, 8, PLANAR, 1, {0}},
    {tile_decode_2bpp_snes, 16, PLANAR, 2, {0, 1}},
    {tile_decode_2bpp_nes, 16, PLANAR, 1, {0, 8}},
    {tile_decode_4bpp_snes, 32, PLANAR, 2, {0, 1, 16, 17}},
    {tile_decode_4bpp_genesis, 32, NIBBLES, 0, {}},
    {tile_decode_byte, 64, BYTES, 0, {}},
    {tile_decode_8bpp_snes, 64, PLANAR, 2, {0, 1, 16, 17, 32, 33, 48, 49}},
};

uint8_t tile_pixel(const TileReference& layout, const uint8_t* source, uint32_t r, uint32_t k)
{
    if (layout.layout == BYTES)
        return source[8 * r + k];
    if (layout.layout == NIBBLES)
        return uint8_t(k % 2 ? source[4 * r + k / 2] & 15 : source[4 * r + k / 2] >> 4);
    uint32_t value = 0;
    for (size_t j = 0; j < layout.planes.size(); ++j)
        value |= ((source[layout.row_stride * r + layout.planes[j]] >> (7 - k)) & 1u) << j;
    return uint8_t(value);
}

// A block of exactly size bytes, filled from the input over and over.
uint8_t* exact_source(size_t size, const uint8_t* data, size_t length)
{
    auto* block = static_cast<uint8_t*>(std::malloc(size));
    for (size_t i = 0; i < size; ++i)
        block[i] = length ? data[i % length] : uint8_t(i * 0x9D);
    return block;
}

void check_raw(const RawReference& packing, uint32_t count, const uint8_t* data, size_t length)
{
    const uint32_t per_byte = 8 / packing.bits;
    const uint32_t pixels = count / per_byte * per_byte;
    uint8_t* source = exact_source(pixels / per_byte, data, length);
    std::vector<uint8_t> destination(size_t(count) + CANARY_BYTES, CANARY);
    packing.decode(source, destination.data(), count);
    for (uint32_t i = 0; i < pixels; ++i)
        require(destination[i] == raw_pixel(packing, source, i), "a raw pixel as its packing defines");
    for (size_t i = pixels; i < destination.size(); ++i)
        require(destination[i] == CANARY, "a raw decoder writes no pixel past the whole bytes");
    std::free(source);
}

void check_tile(const TileReference& layout, const uint8_t* data, size_t length)
{
    uint8_t* source = exact_source(layout.bytes_per_tile, data, length);
    uint8_t destination[64 + CANARY_BYTES];
    std::memset(destination, CANARY, sizeof destination);
    layout.decode(source, destination);
    for (uint32_t r = 0; r < 8; ++r)
        for (uint32_t k = 0; k < 8; ++k)
            require(destination[8 * r + k] == tile_pixel(layout, source, r, k), "a tile pixel as its layout defines");
    for (size_t i = 64; i < sizeof destination; ++i)
        require(destination[i] == CANARY, "a tile decoder writes 64 pixels, no more");
    std::free(source);
}

// The references must cover every decoder the format tables name.
bool tables_covered()
{
    for (uint32_t i = 0; raw_formats[i].key; ++i)
        if (raw_references[i].decode != raw_formats[i].decode ||
            8 / raw_references[i].bits != raw_formats[i].pixels_per_byte)
            return false;
    for (uint32_t i = 0; tile_formats[i].key; ++i)
        if (tile_references[i].decode != tile_formats[i].decode ||
            tile_references[i].bytes_per_tile != tile_formats[i].bytes_per_tile)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    spread_init();
    require(tables_covered(), "every format of the tables has its reference");
    return 0;
}

// Input: two bytes of pixel count (little endian), then the source bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint32_t count = (data[0] | uint32_t(data[1]) << 8) & COUNT_MASK;
    for (const RawReference& packing : raw_references)
        check_raw(packing, count, data + 2, size - 2);
    for (const TileReference& layout : tile_references)
        check_tile(layout, data + 2, size - 2);
    return 0;
}
