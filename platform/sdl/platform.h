// Every platform operation the core calls. The SDL build implements them in
// platform/sdl/; tests and tools link platform/memory/ instead.
#pragma once
#include <cstdint>

// Key codes returned by input_get_key: 0 (nothing), printable ASCII 32-126,
// or one of the named codes below.
using KeyCode = uint32_t;
enum : KeyCode {
    KEY_NONE = 0,
    KEY_QUIT = 256,
    KEY_UP,
    KEY_DOWN,
    KEY_LEFT,
    KEY_RIGHT,
    KEY_PAGE_UP,
    KEY_PAGE_DOWN,
    KEY_HOME,
    KEY_END,
    KEY_FINE_UP,
    KEY_FINE_DOWN,
    KEY_FINE_LEFT,
    KEY_FINE_RIGHT,
    KEY_START,
    KEY_LAST,
};
static_assert(KEY_LAST == 270);

// A key held down repeats after this many milliseconds, then at this interval.
constexpr int KEY_REPEAT_DELAY = 250;
constexpr int KEY_REPEAT_INTERVAL = 30;

constexpr int32_t SCREEN_WIDTH = 320;
constexpr int32_t SCREEN_HEIGHT = 200;

int platform_init();
void platform_quit();
const char* platform_build_name();

int video_open(const char* file_name);
// Locks the window surface for drawing unless it is locked already.
void video_begin();
// Unlocks and flips, but only if something was drawn since the last present.
void video_present();
// Writes the on-screen part of count logical pixels starting at (x, y).
// The surface must be locked (video_begin).
void video_draw_row(int32_t x, int32_t y, const uint8_t* pixels, int32_t count);

// Presents, then returns the first event that means something, or 0.
KeyCode input_get_key();
