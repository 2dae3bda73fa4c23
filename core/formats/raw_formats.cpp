#include "core/formats/formats.h"

#include <cstring>

namespace {

// A byte holds 8 / Bits pixels of Bits bits each; HighFirst puts the most
// significant field leftmost ("hi"), otherwise the least significant ("lo").
template <uint32_t Bits, bool HighFirst>
void raw_decode_packed(const uint8_t* source, uint8_t* destination, uint32_t count)
{
    constexpr uint32_t per_byte = 8 / Bits;
    constexpr uint32_t mask = (1u << Bits) - 1;
    const uint32_t bytes = count / per_byte;
    for (uint32_t i = 0; i < bytes; ++i) {
        const uint32_t s = source[i];
        // All of a byte's pixels first, then stored: in this form GCC
        // vectorises the "lo" order as well as the "hi" one.
        uint32_t pixels[per_byte];
        for (uint32_t k = 0; k < per_byte; ++k) {
            const uint32_t shift = HighFirst ? 8 - Bits * (k + 1) : Bits * k;
            pixels[k] = (s >> shift) & mask;
        }
        for (uint32_t k = 0; k < per_byte; ++k)
            destination[i * per_byte + k] = uint8_t(pixels[k]);
    }
}

} // namespace

void raw_decode_1bpp_hi(const uint8_t* source, uint8_t* destination, uint32_t count)
{
    const uint32_t bytes = count / 8;
    for (uint32_t i = 0; i < bytes; ++i)
        std::memcpy(destination + 8 * i, bit_spread[source[i]], 8);
}

void raw_decode_2bpp_hi(const uint8_t* source, uint8_t* destination, uint32_t count)
{
    raw_decode_packed<2, true>(source, destination, count);
}

void raw_decode_2bpp_lo(const uint8_t* source, uint8_t* destination, uint32_t count)
{
    raw_decode_packed<2, false>(source, destination, count);
}

void raw_decode_4bpp_hi(const uint8_t* source, uint8_t* destination, uint32_t count)
{
    raw_decode_packed<4, true>(source, destination, count);
}

void raw_decode_4bpp_lo(const uint8_t* source, uint8_t* destination, uint32_t count)
{
    raw_decode_packed<4, false>(source, destination, count);
}

void raw_decode_byte(const uint8_t* source, uint8_t* destination, uint32_t count)
{
    std::memcpy(destination, source, count);
}

// key, name, decode, pixels_per_byte, colour_count, width
RawFormat raw_formats[RAW_FORMAT_COUNT + 1] = {
    {1, "[raw:1bpp hi]", raw_decode_1bpp_hi, 8, 2, 256},
    {2, "[raw:2bpp hi]", raw_decode_2bpp_hi, 4, 4, 256},
    {3, "[raw:2bpp lo]", raw_decode_2bpp_lo, 4, 4, 256},
    {4, "[raw:4bpp hi]", raw_decode_4bpp_hi, 2, 16, 256},
    {5, "[raw:4bpp lo]", raw_decode_4bpp_lo, 2, 16, 256},
    {6, "[raw:byte]", raw_decode_byte, 1, 256, 256},
    {0, nullptr, nullptr, 0, 0, 0},
};

uint32_t current_raw_format = 5;
ViewMode mode = MODE_RAW;
