// Pelk: shows the bytes of one file as pixel graphics.
#include "core/cache/cache.h"
#include "core/formats/formats.h"
#include "core/render/chrome.h"
#include "core/viewer/viewer.h"
#include "driver/banner.h"
#include "driver/system.h"
#include "platform/sdl/platform.h"

// Where SDL renames main (Windows), its start-up code calls it through C
// linkage, which this declaration gives it.
#include <SDL_main.h>

#include <cstdio>

namespace {

int run(int argc, char** argv)
{
    if (argc != 2) {
        print_banner();
        std::fprintf(stderr, "\nusage: %s filename\n", argc > 0 && argv[0] ? argv[0] : "pelk");
        return 1;
    }
    const char* name = argv[1];
    spread_init();
    if (platform_init())
        return 1;
    cache_file = open_viewable(name);
    if (!cache_file)
        return 1;
    if (cache_open())
        return 1;
    if (video_open(name))
        return 1;
    draw_fixed_chrome(name);
    // A viewer that fails (the cache's memory) ends the same way as a quit,
    // without the banner: its message stands alone.
    const int status = viewer_run();

    video_present();
    cache_close();
    platform_quit();
    if (status)
        return 1;
    std::fputs("\n", stderr);
    print_banner();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    system_start(&argc, &argv);
    return system_end(run(argc, argv));
}
