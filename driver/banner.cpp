#include "driver/banner.h"

#include "platform/sdl/platform.h"

#include <cstdio>

void print_banner()
{
    std::fprintf(stderr,
                 "Pelk v1.3 by the Pelk developers (%s build)\n"
                 "https://pelk.example.org/\n",
                 platform_build_name());
}
