#include "core/render/icon.h"
#include "platform/sdl/caption.h"
#include "platform/sdl/palette.h"
#include "platform/sdl/platform.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/surface_rows.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// What differs in the browser, over Emscripten's SDL 1.2, is all here.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Emscripten's SDL declares these but leaves them out (newer ones make
// SDL_getenv the C library's getenv by a macro); its environment is the C
// library's. Its one video driver, the page's canvas, starts whichever driver
// is named.
#ifndef SDL_getenv
extern "C" char* SDL_getenv(const char* name) { return std::getenv(name); }
#endif
extern "C" int SDL_putenv(const char* setting) { return putenv(const_cast<char*>(setting)); }

// Emscripten's SDL copies the canvas back into the surface on every lock,
// which would wipe the chrome drawn once; without the copy it can also keep
// the surface at one byte a pixel. Must come before the video mode is set.
static uint32_t video_mode_flags()
{
    EM_ASM({
        SDL.defaults.copyOnLock = false;
        Module.screenIsReadOnly = true;
    });
    return SDL_SWSURFACE | SDL_HWPALETTE;
}

// The page's own icon stands for Pelk; Emscripten's SDL has no window icon.
static void set_icon(const SDL_Color*) {}
#else
static uint32_t video_mode_flags() { return SDL_SWSURFACE; }

// Pelk's icon for the window manager, the taskbar and the window switcher, in
// the window's palette. SDL 1.2 takes it before the video mode is set, and
// keeps a copy of its own.
static void set_icon(const SDL_Color* colours)
{
    constexpr int SIZE = 32;
    uint8_t pixels[SIZE * SIZE];
    icon_draw(SIZE, SIZE / ICON_CELLS, pixels);
    SDL_Surface* icon = SDL_CreateRGBSurfaceFrom(pixels, SIZE, SIZE, 8, SIZE, 0, 0, 0, 0);
    if (!icon)
        return;
    SDL_SetColors(icon, const_cast<SDL_Color*>(colours), 0, 256);
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
}
#endif

static_assert(sizeof(SDL_Color) == sizeof(PaletteEntry));

namespace {

SDL_Surface* video_surface;
bool video_locked;

constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 400;
constexpr char CAPTION_SUFFIX[] = " - Pelk";
constexpr size_t CAPTION_ROOM = 50;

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
    caption_set(caption);
    std::free(caption);
}

// The video drivers that SDL 1.2 may pick by itself and that show the picture
// on a screen, in SDL's own order of preference. Left to itself SDL would
// fall back on drivers that show nothing (SDL 2's offscreen and dummy) or
// not the pixels (classic SDL's text-mode caca and aalib), so without a
// display Pelk would run unseen; those only start when SDL_VIDEODRIVER names
// them. Wayland is tried only in a session that names its compositor: probing
// for one that is not there makes libwayland print to standard error. putenv
// keeps the string, so each lives here for the whole run.
struct ScreenDriver {
    const char* setting; // SDL_VIDEODRIVER setting, as putenv takes it
    const char* session; // variable that must be set for it to be tried, or null
};
constexpr ScreenDriver screen_drivers[] = {
    {"SDL_VIDEODRIVER=x11", nullptr},      {"SDL_VIDEODRIVER=wayland", "WAYLAND_DISPLAY"},
    {"SDL_VIDEODRIVER=kmsdrm", nullptr},   {"SDL_VIDEODRIVER=fbcon", nullptr},
    {"SDL_VIDEODRIVER=directfb", nullptr}, {"SDL_VIDEODRIVER=windows", nullptr},
    {"SDL_VIDEODRIVER=windib", nullptr},   {"SDL_VIDEODRIVER=directx", nullptr},
    {"SDL_VIDEODRIVER=cocoa", nullptr},    {"SDL_VIDEODRIVER=quartz", nullptr},
};

// A setting of SDL's environment that Pelk makes where the user made none.
struct DefaultSetting {
    const char* name;    // the variable
    const char* setting; // the same with its value, as putenv takes it
};

// sdl12-compat hands the software surface to an SDL 2 renderer, OpenGL by
// default, which brings a driver, its threads and tens of MiB for what is a
// copy of pixels. These SDL 2 hints have SDL 2 write them into the window's
// own framebuffer instead; both are needed, as either alone still starts
// OpenGL. Other SDL 1.2s ignore them.
constexpr DefaultSetting software_hints[] = {
    {"SDL_RENDER_DRIVER", "SDL_RENDER_DRIVER=software"},
    {"SDL_FRAMEBUFFER_ACCELERATION", "SDL_FRAMEBUFFER_ACCELERATION=0"},
};

// The window's class (X11's WM_CLASS) is Pelk's id, which the desktop entry
// names as its StartupWMClass, so that a desktop ties the window to the entry
// and its icon; both SDL 1.2s would take the program's file name.
constexpr DefaultSetting window_class = {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_X11_WMCLASS=" PELK_APP_ID};

bool is_set(const char* variable)
{
    const char* value = SDL_getenv(variable);
    return value && *value;
}

void set_default(const DefaultSetting& setting)
{
    if (!is_set(setting.name))
        SDL_putenv(const_cast<char*>(setting.setting));
}

} // namespace

int platform_init()
{
    quit_signals_catch();
    for (const DefaultSetting& hint : software_hints)
        set_default(hint);
    set_default(window_class);
    if (is_set("SDL_VIDEODRIVER")) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
            return 1;
        }
        return 0;
    }
    // The driver that works stays named for the rest of the run; Pelk starts
    // no other program that would inherit it.
    for (const ScreenDriver& driver : screen_drivers) {
        if (driver.session && !is_set(driver.session))
            continue;
        SDL_putenv(const_cast<char*>(driver.setting));
        if (SDL_Init(SDL_INIT_VIDEO) == 0)
            return 0;
        // After a failed start sdl12-compat takes the next SDL_Init for done
        // unless the video subsystem is shut down in between.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    std::fputs("SDL_Init failed: No available video device\n", stderr);
    return 1;
}

void platform_quit() { SDL_Quit(); }

const char* platform_build_name() { return "Win32/SDL"; }

int video_open(const char* file_name)
{
    const auto* colours = reinterpret_cast<const SDL_Color*>(screen_palette.data());
    set_icon(colours);
    video_surface = SDL_SetVideoMode(WINDOW_WIDTH, WINDOW_HEIGHT, 8, video_mode_flags());
    if (!video_surface) {
        std::fprintf(stderr, "SDL_SetVideoMode failed: %s\n", SDL_GetError());
        return 1;
    }
    clear_surface();
    SDL_SetPalette(video_surface, SDL_PHYSPAL, const_cast<SDL_Color*>(colours), 0, 256);
    set_caption(file_name);
    SDL_EnableUNICODE(1);
    SDL_EnableKeyRepeat(KEY_REPEAT_DELAY, KEY_REPEAT_INTERVAL);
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
