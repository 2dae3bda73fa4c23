#include "core/formats/formats.h"

#include <cstring>

namespace {

// The mode, the current formats and the tables as the program starts. The
// tables are constant-initialised, so this copy, made before main, sees them
// untouched.
struct StartState {
    ViewMode mode;
    uint32_t raw_format;
    uint32_t tile_format;
    RawFormat raw[RAW_FORMAT_COUNT + 1];
    TileFormat tile[TILE_FORMAT_COUNT + 1];
};

StartState take_start_state()
{
    StartState state{mode, current_raw_format, current_tile_format, {}, {}};
    std::memcpy(state.raw, raw_formats, sizeof raw_formats);
    std::memcpy(state.tile, tile_formats, sizeof tile_formats);
    return state;
}

const StartState start_state = take_start_state();

} // namespace

void formats_restart()
{
    mode = start_state.mode;
    current_raw_format = start_state.raw_format;
    current_tile_format = start_state.tile_format;
    std::memcpy(raw_formats, start_state.raw, sizeof raw_formats);
    std::memcpy(tile_formats, start_state.tile, sizeof tile_formats);
}
