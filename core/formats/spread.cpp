/*
 * Fills the lookup table, all zeros until then, before anything decodes.
 */
#include "core/formats/formats.h"

alignas(8) BitSpreadTable bit_spread;

void spread_init()
{
    // Entry 6 becomes 0, 0, 0, 0, 0, 1, 1, 0.
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            bit_spread[b][k] = uint8_t((b >> (7 - k)) & 1);
}
