#include "platform/sdl/platform.h"
#include "platform/sdl/quit_signals.h"

#include <SDL.h>

namespace {

struct KeyBinding {
    SDLKey sym;
    KeyCode plain;
    KeyCode shifted;
};

// key symbol, code without Shift, code with Shift
constexpr KeyBinding key_table[] = {
    {SDLK_ESCAPE, KEY_QUIT, KEY_QUIT},
    {SDLK_UP, KEY_UP, KEY_FINE_UP},
    {SDLK_KP8, KEY_UP, KEY_FINE_UP},
    {SDLK_DOWN, KEY_DOWN, KEY_FINE_DOWN},
    {SDLK_KP2, KEY_DOWN, KEY_FINE_DOWN},
    {SDLK_LEFT, KEY_LEFT, KEY_FINE_LEFT},
    {SDLK_KP4, KEY_LEFT, KEY_FINE_LEFT},
    {SDLK_RIGHT, KEY_RIGHT, KEY_FINE_RIGHT},
    {SDLK_KP6, KEY_RIGHT, KEY_FINE_RIGHT},
    {SDLK_PAGEUP, KEY_PAGE_UP, KEY_PAGE_UP},
    {SDLK_KP9, KEY_PAGE_UP, KEY_PAGE_UP},
    {SDLK_PAGEDOWN, KEY_PAGE_DOWN, KEY_PAGE_DOWN},
    {SDLK_KP3, KEY_PAGE_DOWN, KEY_PAGE_DOWN},
    {SDLK_HOME, KEY_HOME, KEY_START},
    {SDLK_KP7, KEY_HOME, KEY_START},
    {SDLK_END, KEY_END, KEY_LAST},
    {SDLK_KP1, KEY_END, KEY_LAST},
};

constexpr uint16_t FIRST_PRINTABLE = 0x20;
constexpr uint16_t LAST_PRINTABLE = 0x7E;

KeyCode translate_key(const SDL_keysym& key)
{
    const bool shift = (key.mod & (KMOD_LSHIFT | KMOD_RSHIFT)) != 0;
    for (const KeyBinding& binding : key_table)
        if (binding.sym == key.sym)
            return shift ? binding.shifted : binding.plain;
    if (key.unicode >= FIRST_PRINTABLE && key.unicode <= LAST_PRINTABLE)
        return key.unicode;
    return KEY_NONE;
}

// SDL 1.2 keeps at most 128 events queued.
constexpr int EVENT_ROOM = 128;

// The codes of the events taken from SDL's queue at once, in order, that no
// call has returned yet.
KeyCode taken[EVENT_ROOM];
int taken_count;
int taken_next;

#ifdef __EMSCRIPTEN__
// Emscripten's SDL takes events from its queue one at a time (its
// SDL_PeepEvents aborts when asked for more), and repeats no key itself: the
// browser does, while the key is held. Its SDL_PumpEvents would apply every
// queued key to the modifiers at once, before each event has them as of its
// own time.
int take_queued(SDL_Event* events)
{
    int count = 0;
    while (count < EVENT_ROOM && SDL_PollEvent(&events[count]))
        ++count;
    return count;
}
void note_release(SDLKey) {}
bool repeats_released(const SDL_Event*, int, int) { return false; }
#else
int take_queued(SDL_Event* events)
{
    SDL_PumpEvents();
    return SDL_PeepEvents(events, EVENT_ROOM, SDL_GETEVENT, SDL_ALLEVENTS);
}

// Per key, whether the last event of it taken was its release.
bool released[SDLK_LAST];

void note_release(SDLKey sym) { released[sym] = true; }

bool key_event_of(const SDL_Event& event, SDLKey sym)
{
    return (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.keysym.sym == sym;
}

// sdl12-compat goes on repeating a key whose press and release came in the
// same pump, after the release, until another key comes: a tap shorter than a
// frame would act again and again. Such a repeat, events[i], is a press of a
// key that is up now, whose release came before and nothing of it after in
// the pump. A press that the user made is still down, or released later in
// the pump.
bool repeats_released(const SDL_Event* events, int count, int i)
{
    const SDLKey sym = events[i].key.keysym.sym;
    bool later = false;
    for (int j = i + 1; j < count && !later; ++j)
        later = key_event_of(events[j], sym);
    if (released[sym] && !SDL_GetKeyState(nullptr)[sym] && !later)
        return true;
    released[sym] = false;
    return false;
}
#endif

// Takes the events of one pump of SDL's queue, for codes.
void take_events()
{
    SDL_Event events[EVENT_ROOM];
    const int count = take_queued(events);
    for (int i = 0; i < count; ++i) {
        const SDL_Event& event = events[i];
        if (event.type == SDL_QUIT)
            taken[taken_count++] = KEY_QUIT;
        if (event.type == SDL_KEYUP)
            note_release(event.key.keysym.sym);
        if (event.type != SDL_KEYDOWN || repeats_released(events, count, i))
            continue;
        const KeyCode code = translate_key(event.key.keysym);
        if (code != KEY_NONE)
            taken[taken_count++] = code;
    }
}

} // namespace

KeyCode input_get_key()
{
    video_present();
    if (quit_signals_requested())
        return KEY_QUIT;
    if (taken_next == taken_count) {
        taken_next = taken_count = 0;
        take_events();
    }
    return taken_next < taken_count ? taken[taken_next++] : KEY_NONE;
}
