// The viewer loop on the in-memory platform: a small file and any stream of
// keys. After every key the offset stays within the file and every format's
// width within its bounds. Every frame is drawn: page_buffer is a reserved
// mapping, which ASan does not watch, but a read of the views past its end
// faults on the guard behind it (reserve_posix.cpp); ASan and UBSan see the
// rest, the decoders' and drawing's own buffers among it.
#include "core/cache/cache.h"
#include "core/formats/formats.h"
#include "core/viewer/viewer.h"
#include "fuzz/check.h"
#include "fuzz/memory_file.h"
#include "platform/memory/memory_platform.h"

#include <cstdint>

namespace {

constexpr uint32_t MAX_FILE_SIZE = PAGE_SIZE + 4096; // reaches into a second page
constexpr uint32_t MAX_ROW_BYTES = 65536;
constexpr size_t MAX_KEYS = 20000;
constexpr uint8_t REPEAT = 0xF0; // bytes from here repeat the next key 2^(b & 15) times

constexpr KeyCode keys[] = {
    '+', '-', KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_PAGE_UP, KEY_PAGE_DOWN, KEY_HOME, KEY_END,
    KEY_FINE_UP, KEY_FINE_DOWN, KEY_FINE_LEFT, KEY_FINE_RIGHT, KEY_START, KEY_LAST, ',', '.', '<', '>',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'T', 't', KEY_NONE, 'x',
};

void check_state(const ViewerState& state)
{
    require(state.offset <= file_size, "the offset stays within the file");
    require(mode == MODE_RAW || mode == MODE_TILE, "the mode is raw or tile");
    require(current_raw_format < RAW_FORMAT_COUNT && current_tile_format < TILE_FORMAT_COUNT,
            "the current formats are rows of their tables");
    for (uint32_t i = 0; i < RAW_FORMAT_COUNT; ++i) {
        const RawFormat& format = raw_formats[i];
        require(format.width % format.pixels_per_byte == 0, "a raw width is whole bytes");
        require(format.width >= format.pixels_per_byte && format.width <= MAX_ROW_BYTES,
                "a raw width lies between one byte and 65536 pixels");
    }
    for (uint32_t i = 0; i < TILE_FORMAT_COUNT; ++i) {
        const TileFormat& format = tile_formats[i];
        const uint32_t max_width = MAX_ROW_BYTES / format.bytes_per_tile * format.tile_width;
        require(format.width % 8 == 0 && format.width >= 8, "a tile width is whole tiles");
        require(format.width <= (max_width < MAX_ROW_BYTES ? max_width : MAX_ROW_BYTES),
                "a row of tiles stays within one page");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    spread_init();
    return 0;
}

// Input: two bytes of file size and a seed for the file's bytes, then keys: a
// byte picks one from the table, one of REPEAT or more holds the next key down.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    MemoryFile file;
    file.bytes.resize((data[0] | uint32_t(data[1]) << 8) % (MAX_FILE_SIZE + 1));
    uint32_t state = data[2] | 0x100u;
    for (uint8_t& byte : file.bytes) {
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 16);
    }

    formats_restart();
    memory_platform_reset();
    cache_file = memory_file_open(&file);
    require(cache_file && cache_open() == 0, "the cache opens");

    ViewerState viewer;
    viewer_start(&viewer);
    viewer_draw_frame(&viewer);
    size_t applied = 0;
    for (size_t i = 3; i < size && applied < MAX_KEYS; ++i) {
        size_t times = 1;
        if (data[i] >= REPEAT && i + 1 < size)
            times = size_t(1) << (data[i++] & 15);
        const KeyCode key = keys[data[i] % (sizeof keys / sizeof keys[0])];
        for (size_t n = 0; n < times && applied < MAX_KEYS; ++n, ++applied) {
            viewer_apply_key(&viewer, key);
            check_state(viewer);
        }
        // A held key draws a frame after each repeat; one after the run is
        // enough to see where it ended.
        viewer_draw_frame(&viewer);
        video_present();
        require(viewer.layout.row_bytes >= 1 && viewer.layout.row_bytes <= MAX_ROW_BYTES,
                "a row is 1 to 65536 bytes");
    }
    cache_close();
    return 0;
}
