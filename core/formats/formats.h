// Pixel formats: the bit-spread table, the raw and tile decoders, the two
// format tables and the current mode.
#pragma once
#include <cstdint>
#include <cstring>

// Entry b holds the bits of b as eight bytes of 0 or 1, the most significant
// bit first in memory: the eight pixels of one bit plane byte.
using BitSpreadTable = uint8_t[256][8];
extern BitSpreadTable bit_spread;

void spread_init();

// Entry b as one 64-bit word in memory order; words of several planes merge
// with shift and OR without carrying from one pixel into the next.
inline uint64_t spread_word(uint8_t b)
{
    uint64_t word;
    std::memcpy(&word, bit_spread[b], 8);
    return word;
}

// Reads count / pixels_per_byte source bytes (count rounded down) and writes
// one colour index per pixel.
using RawDecoder = void (*)(const uint8_t* source, uint8_t* destination, uint32_t count);

// key: selection digit, 0 ends the table | name: status text | decode |
// pixels_per_byte | colour_count: describes the format only | width: current
// picture width in pixels, kept per format for the whole run
struct RawFormat {
    uint32_t key;
    const char* name;
    RawDecoder decode;
    uint32_t pixels_per_byte;
    uint32_t colour_count;
    uint32_t width;
};

// Reads bytes_per_tile source bytes and writes 64 colour indices, row by row.
using TileDecoder = void (*)(const uint8_t* source, uint8_t* destination);

// key: selection digit, 0 ends the table | name | decode | bytes_per_tile |
// colour_count: describes the format only | tile_width | tile_height |
// width: current picture width in pixels, kept per format for the whole run
struct TileFormat {
    uint32_t key;
    const char* name;
    TileDecoder decode;
    uint32_t bytes_per_tile;
    uint32_t colour_count;
    uint32_t tile_width;
    uint32_t tile_height;
    uint32_t width;
};

constexpr uint32_t RAW_FORMAT_COUNT = 6;
constexpr uint32_t TILE_FORMAT_COUNT = 7;

extern RawFormat raw_formats[RAW_FORMAT_COUNT + 1];
extern TileFormat tile_formats[TILE_FORMAT_COUNT + 1];

// Indices into the tables of the current format of each mode.
extern uint32_t current_raw_format;
extern uint32_t current_tile_format;

// Bytes from one picture row (raw) or row of tiles (tile) to the next.
inline uint32_t row_bytes_of(const RawFormat& format) { return format.width / format.pixels_per_byte; }
inline uint32_t row_bytes_of(const TileFormat& format)
{
    return format.width / format.tile_width * format.bytes_per_tile;
}

enum ViewMode : uint32_t { MODE_RAW, MODE_TILE };
extern ViewMode mode;

// The current format of the current mode: tile in tile mode, raw in raw mode,
// the other null; name and width are those of the one that is not.
struct CurrentFormat {
    TileFormat* tile;
    RawFormat* raw;
    const char* name;
    uint32_t* width;
};
inline CurrentFormat current_format()
{
    if (mode == MODE_TILE) {
        TileFormat* tile = &tile_formats[current_tile_format];
        return {tile, nullptr, tile->name, &tile->width};
    }
    RawFormat* raw = &raw_formats[current_raw_format];
    return {nullptr, raw, raw->name, &raw->width};
}

// Puts the mode, the current formats and every width back as the program
// starts, for a viewer that shows one file after another in one process.
void formats_restart();

void raw_decode_1bpp_hi(const uint8_t* source, uint8_t* destination, uint32_t count);
void raw_decode_2bpp_hi(const uint8_t* source, uint8_t* destination, uint32_t count);
void raw_decode_2bpp_lo(const uint8_t* source, uint8_t* destination, uint32_t count);
void raw_decode_4bpp_hi(const uint8_t* source, uint8_t* destination, uint32_t count);
void raw_decode_4bpp_lo(const uint8_t* source, uint8_t* destination, uint32_t count);
void raw_decode_byte(const uint8_t* source, uint8_t* destination, uint32_t count);

void tile_decode_1bpp(const uint8_t* source, uint8_t* destination);
void tile_decode_2bpp_snes(const uint8_t* source, uint8_t* destination);
void tile_decode_2bpp_nes(const uint8_t* source, uint8_t* destination);
void tile_decode_4bpp_snes(const uint8_t* source, uint8_t* destination);
void tile_decode_4bpp_genesis(const uint8_t* source, uint8_t* destination);
void tile_decode_byte(const uint8_t* source, uint8_t* destination);
void tile_decode_8bpp_snes(const uint8_t* source, uint8_t* destination);
