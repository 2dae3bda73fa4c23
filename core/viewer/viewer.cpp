#include "core/viewer/viewer.h"

#include "core/cache/cache.h"
#include "core/formats/formats.h"
#include "core/render/chrome.h"
#include "core/render/views.h"

#include <algorithm>

namespace {

constexpr uint32_t MAX_ROW_BYTES = 65536;
// A view fetches each row with one cache_fetch, which takes at most a page.
static_assert(MAX_ROW_BYTES <= PAGE_SIZE, "the widest row must fit in one fetch of the page cache");
constexpr uint32_t COARSE_WIDTH_STEP = 8;

uint32_t& current_width() { return *current_format().width; }

// The distances an offset command moves by.
enum Step : uint32_t { STEP_BYTE, STEP_VERTICAL, STEP_HORIZONTAL, STEP_ROW, STEP_COLUMN };

uint32_t step_size(const ViewerState* state, uint32_t step)
{
    const Layout& layout = state->layout;
    const bool tile = mode == MODE_TILE;
    switch (step) {
    case STEP_VERTICAL: return tile ? layout.row_bytes : 8 * layout.row_bytes;
    // In raw mode this is the bytes of 8 pixels: at 2 pixels a byte, 8 / 2 = 4.
    case STEP_HORIZONTAL: return tile ? layout.column_step : 8 / layout.width_unit;
    case STEP_ROW: return layout.row_bytes;
    case STEP_COLUMN: return layout.column_step;
    default: return 1;
    }
}

// The rows from offset on that begin inside the file.
uint32_t rows_inside(uint32_t offset, uint32_t row_bytes)
{
    return offset < file_size ? (file_size - 1 - offset) / row_bytes + 1 : 0;
}

// How many whole rows the offset can move forward while staying on a row that
// begins inside the file, and backward while staying at or above 0.
uint32_t rows_ahead(uint32_t offset, uint32_t row_bytes)
{
    const uint32_t rows = rows_inside(offset, row_bytes);
    return rows ? rows - 1 : 0;
}
uint32_t rows_behind(uint32_t offset, uint32_t row_bytes) { return offset / row_bytes; }

void move_back(ViewerState* state, uint32_t step)
{
    const uint32_t size = step_size(state, step);
    // A move is made whole or not at all: from offset 5, a step of 8 stays at 5 instead of
    // stopping at 0.
    if (state->offset >= size)
        state->offset -= size;
}

void move_forward(ViewerState* state, uint32_t step)
{
    const uint32_t size = step_size(state, step);
    if (state->offset + size < file_size)
        state->offset += size;
}

// Unlike the other forward moves, "+" may reach file_size itself.
void move_byte_forward(ViewerState* state, uint32_t)
{
    if (state->offset < file_size)
        ++state->offset;
}

// Paging moves row by row, as many rows of the page as fit.
void page_back(ViewerState* state, uint32_t)
{
    const Layout& layout = state->layout;
    // The cap keeps the unsigned offset from wrapping below 0: from 250 with rows of 100, at most
    // 2 rows go, to 50.
    state->offset -= std::min(layout.rows_per_page, rows_behind(state->offset, layout.row_bytes)) * layout.row_bytes;
}

void page_forward(ViewerState* state, uint32_t)
{
    const Layout& layout = state->layout;
    state->offset += std::min(layout.rows_per_page, rows_ahead(state->offset, layout.row_bytes)) * layout.row_bytes;
}

// The first row, at the same position within the row.
void go_home(ViewerState* state, uint32_t) { state->offset %= state->layout.row_bytes; }

// The last row that begins inside the file becomes the view's bottom row.
void go_end(ViewerState* state, uint32_t)
{
    const Layout& layout = state->layout;
    // Down as far as rows go, then up a page less one row. With 1000 bytes, rows of 10, 20 rows a
    // page and offset 3, that is 993, then 993 - 190 = 803.
    state->offset += rows_ahead(state->offset, layout.row_bytes) * layout.row_bytes;
    state->offset -= std::min(layout.rows_per_page - 1, rows_behind(state->offset, layout.row_bytes)) * layout.row_bytes;
}

void go_start(ViewerState* state, uint32_t) { state->offset = 0; }
void go_last(ViewerState* state, uint32_t) { state->offset = file_size ? file_size - 1 : 0; }

uint32_t width_step(const ViewerState* state, uint32_t coarse)
{
    return coarse ? COARSE_WIDTH_STEP : state->layout.width_unit;
}

void narrow(ViewerState* state, uint32_t coarse)
{
    uint32_t& width = current_width();
    const uint32_t step = width_step(state, coarse);
    // Strictly greater, so the width never reaches 0: a width of 8 refuses a step of 8.
    if (width > step) {
        width -= step;
        state->dirty = true;
    }
}

void widen(ViewerState* state, uint32_t coarse)
{
    uint32_t& width = current_width();
    const uint32_t step = width_step(state, coarse);
    if (width + step <= state->layout.max_width) {
        width += step;
        state->dirty = true;
    }
}

// Each format table ends at an entry whose key is 0. A number that no entry has leaves format and
// dirty as they were.
void select_format(ViewerState* state, uint32_t key)
{
    if (mode == MODE_TILE) {
        for (uint32_t i = 0; tile_formats[i].key; ++i)
            if (tile_formats[i].key == key) {
                current_tile_format = i;
                state->dirty = true;
                return;
            }
    } else {
        for (uint32_t i = 0; raw_formats[i].key; ++i)
            if (raw_formats[i].key == key) {
                current_raw_format = i;
                state->dirty = true;
                return;
            }
    }
}

void toggle_mode(ViewerState* state, uint32_t)
{
    mode = mode == MODE_TILE ? MODE_RAW : MODE_TILE;
    state->dirty = true;
}

// The argument's meaning is up to the function: a Step for moves, nonzero for the coarse width
// step, a format's key for select_format.
struct Command {
    KeyCode key;
    void (*run)(ViewerState* state, uint32_t argument);
    uint32_t argument;
};

// key, command, argument
constexpr Command commands[] = {
    {'+', move_byte_forward, 0},
    {'-', move_back, STEP_BYTE},
    {KEY_UP, move_back, STEP_VERTICAL},
    {KEY_DOWN, move_forward, STEP_VERTICAL},
    {KEY_LEFT, move_back, STEP_HORIZONTAL},
    {KEY_RIGHT, move_forward, STEP_HORIZONTAL},
    {KEY_FINE_UP, move_back, STEP_ROW},
    {KEY_FINE_DOWN, move_forward, STEP_ROW},
    {KEY_FINE_LEFT, move_back, STEP_COLUMN},
    {KEY_FINE_RIGHT, move_forward, STEP_COLUMN},
    {KEY_PAGE_UP, page_back, 0},
    {KEY_PAGE_DOWN, page_forward, 0},
    {KEY_HOME, go_home, 0},
    {KEY_END, go_end, 0},
    {KEY_START, go_start, 0},
    {KEY_LAST, go_last, 0},
    {',', narrow, 0},
    {'.', widen, 0},
    {'<', narrow, 1},
    {'>', widen, 1},
    {'1', select_format, 1},
    {'2', select_format, 2},
    {'3', select_format, 3},
    {'4', select_format, 4},
    {'5', select_format, 5},
    {'6', select_format, 6},
    {'7', select_format, 7},
    {'8', select_format, 8},
    {'9', select_format, 9},
    {'T', toggle_mode, 0},
    {'t', toggle_mode, 0},
};

} // namespace

Layout compute_layout()
{
    const CurrentFormat current = current_format();
    if (current.tile) {
        const TileFormat& format = *current.tile;
        return {format.tile_width,
                format.bytes_per_tile,
                row_bytes_of(format),
                uint32_t(VIEW_HEIGHT) / format.tile_height,
                std::min(MAX_ROW_BYTES / format.bytes_per_tile * format.tile_width, MAX_ROW_BYTES),
                format.tile_height};
    }
    const RawFormat& format = *current.raw;
    return {format.pixels_per_byte, 1, row_bytes_of(format), uint32_t(VIEW_HEIGHT),
            std::min(format.pixels_per_byte * MAX_ROW_BYTES, MAX_ROW_BYTES), 8};
}

ByteSpan view_span(uint32_t offset)
{
    const Layout layout = compute_layout();
    const uint32_t rows = std::min(layout.rows_per_page, rows_inside(offset, layout.row_bytes));
    return {offset, offset + uint64_t(rows) * layout.row_bytes};
}

// The zeroed layout is never used: dirty makes the first frame or command compute it before
// anything divides by row_bytes.
void viewer_start(ViewerState* state)
{
    state->offset = 0;
    state->dirty = true;
    state->layout = {};
}

void viewer_draw_frame(ViewerState* state)
{
    if (state->dirty) {
        state->layout = compute_layout();
        draw_status();
        draw_margin_stripes(current_width(), state->layout.band_height);
        state->dirty = false;
    }
    draw_address_column_for_mode(state->offset);
    // Reading the view's missing pages must not let go of those it holds.
    const ByteSpan span = view_span(state->offset);
    cache_hold(span.begin, span.end);
    draw_view(state->offset);
}

// Recomputing here leaves dirty set, so the next frame still redraws the status line and stripes.
void viewer_apply_key(ViewerState* state, KeyCode key)
{
    // A command after a format or width change, before the next frame, needs
    // the new layout already.
    if (state->dirty)
        state->layout = compute_layout();
    for (const Command& command : commands)
        if (command.key == key) {
            command.run(state, command.argument);
            return;
        }
}

void viewer_go_to(ViewerState* state, ViewMode to_mode, uint32_t format, uint32_t width, uint32_t offset)
{
    mode = to_mode;
    (mode == MODE_TILE ? current_tile_format : current_raw_format) = format;
    state->layout = compute_layout();
    // "," "." "<" and ">" reach every whole multiple of the width's unit from
    // one unit to the widest, and no other width; a tie goes to the wider.
    const uint32_t unit = state->layout.width_unit, widest = state->layout.max_width;
    current_width() = std::clamp((std::min(width, widest) + unit / 2) / unit * unit, unit, widest);
    // "+" and "-" reach every offset up to file_size.
    state->offset = std::min(offset, file_size);
    state->dirty = true;
}

int viewer_run()
{
    ViewerState state;
    viewer_start(&state);
    for (;;) {
        viewer_draw_frame(&state);
        // Drawing the view fetches from the cache, so a failure is looked for before the next key
        // is read.
        if (cache_failed)
            return 1;
        const KeyCode key = input_get_key();
        if (key == KEY_QUIT)
            return 0;
        viewer_apply_key(&state, key);
    }
}
