// The viewer loop: draws a frame, reads a key, applies its command.
#pragma once
#include "core/formats/formats.h"
#include "platform/sdl/platform.h"

#include <cstdint>

// Metrics of the current format of the current mode.
struct Layout {
    uint32_t width_unit;    // step of "," and "."
    uint32_t column_step;   // bytes of one tile (tile mode) or 1 (raw mode)
    uint32_t row_bytes;     // bytes of one row of tiles or of pixels
    uint32_t rows_per_page; // rows of row_bytes in one view area
    uint32_t max_width;     // keeps row_bytes within one page of 64 KiB
    uint32_t band_height;   // rows of one band of the address column
};

struct ViewerState {
    uint32_t offset; // first byte shown; never above file_size
    bool dirty;      // layout, status line and stripes are out of date
    Layout layout;   // valid while dirty is clear
};

Layout compute_layout();

// Bytes [begin, end) of the file; empty when end is begin.
struct ByteSpan {
    uint64_t begin;
    uint64_t end;
};
// What draw_view fetches from offset: its rows that begin inside the file,
// from the first byte of the first to the last byte of the last, which may
// run past the file's end.
ByteSpan view_span(uint32_t offset);
void viewer_start(ViewerState* state);
// Steps 1-3 of a turn: layout, status and stripes when dirty, then the address
// column and the view.
void viewer_draw_frame(ViewerState* state);
// Applies one key's command; keys without a command change nothing.
void viewer_apply_key(ViewerState* state, KeyCode key);
// Goes to a view in one step: the mode, the format of that mode (an index
// into its table), its width and the first byte, the width and offset taken
// to the nearest that the keys reach, so that the frame is one that keys show.
void viewer_go_to(ViewerState* state, ViewMode to_mode, uint32_t format, uint32_t width, uint32_t offset);
// 0 when input_get_key yields KEY_QUIT; 1 after a frame that found the page
// cache failed (cache_failed), which has said why.
int viewer_run();
