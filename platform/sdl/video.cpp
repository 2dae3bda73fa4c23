#include "platform/sdl/palette.h"
#include "platform/sdl/platform.h"
#include "platform/sdl/surface_rows.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

static_assert(sizeof(SDL_Color) == sizeof(PaletteEntry));

namespace {

SDL_Surface* video_surface;
bool video_locked;

constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 400;
constexpr char CAPTION_SUFFIX[] = " - Pelk";
constexpr size_t CAPTION_ROOM = 50;

// Emscripten's SDL copies the canvas back into the surface on every lock,
// which would wipe the chrome drawn once; without the copy it can also keep
// the surface at one byte a pixel. Must come before the video mode is set.
uint32_t video_mode_flags()
{
#ifdef __EMSCRIPTEN__
    EM_ASM({
        SDL.defaults.copyOnLock = false;
        Module.screenIsReadOnly = true;
    });
    return SDL_SWSURFACE | SDL_HWPALETTE;
#else
    return SDL_SWSURFACE;
#endif
}

// Some SDL 1.2 builds redraw the surface when the palette is set, before
// anything was drawn: start from a defined, black surface.
void clear_surface()
{
    SDL_LockSurface(video_surface);
    auto* pixels = static_cast<uint8_t*>(video_surface->pixels);
    for (int y = 0; y < WINDOW_HEIGHT; ++y)
        std::memset(pixels + size_t(y) * video_surface->pitch, 0, WINDOW_WIDTH);
    SDL_UnlockSurface(video_surface);
}

void set_caption(const char* file_name)
{
    const size_t size = std::strlen(file_name) + CAPTION_ROOM;
    char* caption = static_cast<char*>(std::malloc(size));
    if (!caption)
        return;
    std::snprintf(caption, size, "%s%s", file_name, CAPTION_SUFFIX);
    SDL_WM_SetCaption(caption, caption);
    std::free(caption);
}

} // namespace

int platform_init()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    return 0;
}

void platform_quit() { SDL_Quit(); }

const char* platform_build_name() { return "Win32/SDL"; }

int video_open(const char* file_name)
{
    video_surface = SDL_SetVideoMode(WINDOW_WIDTH, WINDOW_HEIGHT, 8, video_mode_flags());
    if (!video_surface) {
        std::fprintf(stderr, "SDL_SetVideoMode failed: %s\n", SDL_GetError());
        return 1;
    }
    clear_surface();
    SDL_SetPalette(video_surface, SDL_PHYSPAL,
                   const_cast<SDL_Color*>(reinterpret_cast<const SDL_Color*>(screen_palette.data())), 0, 256);
    set_caption(file_name);
    SDL_EnableUNICODE(1);
    SDL_EnableKeyRepeat(250, 30);
    return 0;
}

void video_begin()
{
    if (video_locked)
        return;
    SDL_LockSurface(video_surface);
    video_locked = true;
}

void video_present()
{
    if (!video_locked)
        return;
    SDL_UnlockSurface(video_surface);
    SDL_Flip(video_surface);
    video_locked = false;
}

void video_draw_row(int32_t x, int32_t y, const uint8_t* pixels, int32_t count)
{
    surface_write_row(static_cast<uint8_t*>(video_surface->pixels), video_surface->pitch, x, y, pixels, count);
}
