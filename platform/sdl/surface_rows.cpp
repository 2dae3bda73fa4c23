#include "platform/sdl/surface_rows.h"

#include "platform/sdl/platform.h"

#include <cstring>

namespace {

// N logical pixels as N byte pairs in both window rows. A block of fixed size
// compiles to a few vector unpacks and stores, with no checks whether the
// source overlaps the surface, which a loop over count pays on every row.
template <int32_t N>
inline void write_block(uint8_t* top, uint8_t* bottom, const uint8_t* pixels)
{
    uint8_t pairs[2 * N];
    for (int32_t k = 0; k < N; ++k)
        pairs[2 * k] = pairs[2 * k + 1] = pixels[k];
    std::memcpy(top, pairs, sizeof pairs);
    std::memcpy(bottom, pairs, sizeof pairs);
}

} // namespace

void surface_write_row(uint8_t* surface, uint32_t pitch, int32_t x, int32_t y,
                       const uint8_t* pixels, int32_t count)
{
    if (x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT || count <= 0)
        return;
    if (x < 0) {
        // count + x cannot overflow, and -x is taken only once it is below
        // count, so even the smallest x is safe.
        count += x;
        if (count <= 0)
            return;
        pixels -= x;
        x = 0;
    }
    if (count > SCREEN_WIDTH - x)
        count = SCREEN_WIDTH - x;

    uint8_t* top = surface + size_t(2 * y) * pitch + size_t(2 * x);
    uint8_t* bottom = top + pitch;
    int32_t i = 0;
#pragma GCC unroll 4
    for (; i + 16 <= count; i += 16)
        write_block<16>(top + 2 * i, bottom + 2 * i, pixels + i);
    if (i + 8 <= count) {
        write_block<8>(top + 2 * i, bottom + 2 * i, pixels + i);
        i += 8;
    }
    for (; i < count; ++i)
        write_block<1>(top + 2 * i, bottom + 2 * i, pixels + i);
}
