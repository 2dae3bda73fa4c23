// Counts the instructions of Pelk's frames under callgrind. Run it as
//   valgrind --tool=callgrind --collect-atstart=no pelk_frame_count FRAMES
// Each measured part ends in a dump of its own, named after the part, that
// holds exactly the instructions of FRAMES runs of it: pages are read, the
// layout computed and the surface locked before counting starts.
#include "bench/bench_support.h"

#include "core/render/chrome.h"
#include "platform/memory/memory_platform.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

uint8_t yardstick_surface[640 * 400];

template <typename Work>
void count(const std::string& part, uint32_t frames, Work work)
{
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    for (uint32_t i = 0; i < frames; ++i)
        work(i);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(part.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    const uint32_t frames = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 10;
    spread_init();
    memory_platform_reset();
    bench_open(bench_make_file("frames.bin", 32 << 20, 1 << 20, 0x1000000));

    // From offset 0 the address column shows six digits; from 16 MiB on,
    // where it shows seven, a frame costs more.
    const struct {
        uint32_t offset;
        const char* suffix;
    } starts[] = {{0, ""}, {0x1000000, "@16MiB"}};
    for (const auto& start : starts)
        for (const BenchFormat& format : bench_formats()) {
            bench_select(format, FULL_WIDTH);
            ViewerState state;
            viewer_start(&state);
            state.offset = start.offset;
            viewer_draw_frame(&state);
            video_present();
            count(std::string("steady") + start.suffix + " " + format.label, frames, [&](uint32_t) {
                viewer_draw_frame(&state);
                video_present();
            });
            count(std::string("dirty") + start.suffix + " " + format.label, frames, [&](uint32_t) {
                state.dirty = true;
                viewer_draw_frame(&state);
                video_present();
            });
        }
    for (const auto& start : starts)
        count(std::string("address_column") + start.suffix, frames, [&](uint32_t) {
            draw_address_column_for_mode(start.offset);
            video_present();
        });
    count("yardstick", frames, [](uint32_t i) { fill_surface_once(yardstick_surface, 640, uint8_t(i)); });
    bench_close();
    std::printf("%u frames per part\n", frames);
    return 0;
}
