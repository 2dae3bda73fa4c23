#include "platform/sdl/surface_rows.h"

#include "platform/sdl/platform.h"

#include <cstring>

void surface_write_row(uint8_t* surface, uint32_t pitch, int32_t x, int32_t y,
                       const uint8_t* pixels, int32_t count)
{
    if (x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT || count <= 0)
        return;
    if (x < 0) {
        // Widened: -x does not fit in 32 bits for the smallest x.
        if (count <= -int64_t(x))
            return;
        pixels += -x;
        count += x;
        x = 0;
    }
    if (count > SCREEN_WIDTH - x)
        count = SCREEN_WIDTH - x;

    uint8_t* top = surface + size_t(2 * y) * pitch + size_t(2 * x);
    uint8_t* bottom = top + pitch;
    // One 16-bit store per logical pixel and window row.
    for (int32_t i = 0; i < count; ++i) {
        uint16_t pair = uint16_t(pixels[i] * 0x0101u);
        std::memcpy(top + 2 * i, &pair, 2);
        std::memcpy(bottom + 2 * i, &pair, 2);
    }
}
