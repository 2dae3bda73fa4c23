// Pelk's real frame loop over SDL 1.2 against the least an SDL 1.2 program of
// the same shape does per frame, both in this one process on one window:
//   Pelk:      viewer_draw_frame, input_get_key (unlock, flip, poll), apply key
//   yardstick: lock, write all 640x400 bytes once, unlock, flip, poll
// Each batch of Pelk's frames follows a batch of the yardstick's, and the
// ratio of the pair is taken at once, so that drift of a shared machine falls
// on both sides alike; the median ratio over the rounds stands for a format.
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
    const int batch = argc > 1 ? std::atoi(argv[1]) : 50;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 41;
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
    draw_fixed_chrome(path.c_str());

    const std::vector<BenchFormat>& formats = bench_formats();
    std::vector<ViewerState> states(formats.size());
    for (ViewerState& state : states)
        viewer_start(&state);
    std::vector<double> yardstick_seconds;
    std::vector<std::vector<double>> frame_seconds(formats.size());
    std::vector<std::vector<double>> ratios(formats.size());

    uint8_t value = 0;
    for (int round = 0; round < rounds; ++round)
        for (size_t f = 0; f < formats.size(); ++f) {
            double start = now_seconds();
            for (int i = 0; i < batch; ++i)
                yardstick_frame(value++);
            const double yardstick = (now_seconds() - start) / batch;
            bench_select(formats[f], FULL_WIDTH);
            // The first frame after a change redraws the status line: not timed.
            states[f].dirty = true;
            pelk_frame(&states[f]);
            start = now_seconds();
            for (int i = 0; i < batch; ++i)
                pelk_frame(&states[f]);
            const double frame = (now_seconds() - start) / batch;
            yardstick_seconds.push_back(yardstick);
            frame_seconds[f].push_back(frame);
            ratios[f].push_back(frame / yardstick);
        }

    std::printf("SDL %d.%d.%d, video driver %s; %d rounds, each a batch of %d yardstick frames, then %d of one "
                "format; medians\n",
                SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_PATCHLEVEL, std::getenv("SDL_VIDEODRIVER"), rounds,
                batch, batch);
    std::printf("  %-22s %9.2f us per frame\n", "yardstick", median(yardstick_seconds) * 1e6);
    double worst = 0;
    for (size_t f = 0; f < formats.size(); ++f) {
        const double ratio = median(ratios[f]);
        worst = std::max(worst, ratio);
        std::printf("  %-22s %9.2f us per frame  %5.3fx the yardstick before it\n", formats[f].label.c_str(),
                    median(frame_seconds[f]) * 1e6, ratio);
    }
    std::printf("  worst format: %.3fx the yardstick\n", worst);

    video_present();
    cache_close();
    platform_quit();
    return 0;
}
