// Pelk's real frame loop over SDL 1.2 against the least an SDL 1.2 program of
// the same shape does per frame, both in this one process on one window:
//   Pelk:      viewer_draw_frame, input_get_key (unlock, flip, poll), apply key
//   yardstick: lock, write all 640x400 bytes once, unlock, flip, poll
// Batches of frames of each alternate round after round, so that drift of
// the machine falls on both alike; the median batch stands for each.
// Usage: pelk_bench_sdl [FRAMES_PER_BATCH [ROUNDS]]
#include "bench/bench_support.h"

#include "core/cache/cache.h"
#include "core/render/chrome.h"
#include "platform/sdl/platform.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double now_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void yardstick_frame(uint8_t value)
{
    SDL_Surface* surface = SDL_GetVideoSurface();
    SDL_LockSurface(surface);
    fill_surface_once(static_cast<uint8_t*>(surface->pixels), surface->pitch, value);
    SDL_UnlockSurface(surface);
    SDL_Flip(surface);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

// One turn of viewer_run with no key waiting.
void pelk_frame(ViewerState* state)
{
    viewer_draw_frame(state);
    viewer_apply_key(state, input_get_key());
}

} // namespace

int main(int argc, char** argv)
{
    const int batch = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    if (batch < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: %s [FRAMES_PER_BATCH [ROUNDS]]\n", argv[0]);
        return 1;
    }
    // Headless unless told otherwise.
    setenv("SDL_VIDEODRIVER", "dummy", 0);

    // Pelk's own start-up, as the driver does it.
    const std::string path = bench_make_file("frames.bin", 32 << 20, 1 << 20);
    spread_init();
    if (platform_init())
        return 1;
    bench_open(path);
    if (video_open(path.c_str()))
        return 1;
    draw_file_name(path.c_str());
    draw_title_corner();
    draw_ruler();

    const std::vector<BenchFormat>& formats = bench_formats();
    std::vector<ViewerState> states(formats.size());
    for (ViewerState& state : states)
        viewer_start(&state);
    // Entry 0 is the yardstick, entry 1 + i the format i.
    std::vector<std::vector<double>> seconds(formats.size() + 1);

    uint8_t value = 0;
    for (int round = 0; round < rounds; ++round) {
        double start = now_seconds();
        for (int i = 0; i < batch; ++i)
            yardstick_frame(value++);
        seconds[0].push_back((now_seconds() - start) / batch);
        for (size_t f = 0; f < formats.size(); ++f) {
            bench_select(formats[f], FULL_WIDTH);
            // The first frame after a change redraws the status line: not timed.
            states[f].dirty = true;
            pelk_frame(&states[f]);
            start = now_seconds();
            for (int i = 0; i < batch; ++i)
                pelk_frame(&states[f]);
            seconds[f + 1].push_back((now_seconds() - start) / batch);
        }
    }

    const double yardstick = median(seconds[0]);
    std::printf("SDL %d.%d.%d, video driver %s; %d rounds of %d frames each, medians per frame\n",
                SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_PATCHLEVEL, std::getenv("SDL_VIDEODRIVER"), rounds,
                batch);
    std::printf("  %-22s %9.2f us\n", "yardstick", yardstick * 1e6);
    double worst = 0;
    for (size_t f = 0; f < formats.size(); ++f) {
        const double frame = median(seconds[f + 1]);
        worst = std::max(worst, frame / yardstick);
        std::printf("  %-22s %9.2f us  %5.3fx yardstick\n", formats[f].label.c_str(), frame * 1e6,
                    frame / yardstick);
    }
    std::printf("  worst format: %.3fx the yardstick\n", worst);

    video_present();
    cache_close();
    platform_quit();
    return 0;
}
