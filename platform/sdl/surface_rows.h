// Writing logical rows into a 2x-scaled 8-bit surface. Free of SDL so that the
// in-memory platform writes its surface exactly as the window does.
#pragma once
#include <cstdint>

// Clips the run to columns 0-319 and rows 0-199, then stores each colour index
// as a 2x2 block at surface + 2y * pitch + 2x.
void surface_write_row(uint8_t* surface, uint32_t pitch, int32_t x, int32_t y,
                       const uint8_t* pixels, int32_t count);
