/*
 * Writes two lines to standard error; PELK_VERSION must be a string literal to join the format.
 */
#include "driver/banner.h"

#include "platform/sdl/platform.h"

#include <cstdio>

void print_banner()
{
    std::fprintf(stderr,
                 "Pelk v" PELK_VERSION " by the Pelk developers (%s build)\n"
                 "https://pelk.example.org/\n",
                 platform_build_name());
}
