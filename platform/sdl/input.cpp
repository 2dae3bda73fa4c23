#include "platform/sdl/platform.h"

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

} // namespace

KeyCode input_get_key()
{
    video_present();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            return KEY_QUIT;
        if (event.type != SDL_KEYDOWN)
            continue;
        const KeyCode code = translate_key(event.key.keysym);
        if (code != KEY_NONE)
            return code;
    }
    return KEY_NONE;
}
