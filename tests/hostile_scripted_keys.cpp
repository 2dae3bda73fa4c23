// pelk_scripted: the real program, driver and SDL platform unchanged, that
// plays a fixed tour of key presses through SDL's own event queue, so that it
// runs under valgrind on the dummy video driver, which has no keyboard.
// Linked with --wrap for input_get_key: before each key query one scripted
// press and its release are pushed, then the real query takes them from the
// queue like any other events. Escape ends the tour.
#include "platform/sdl/platform.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct ScriptedKey {
    SDLKey sym;
    SDLMod mod;
    uint16_t unicode;
};

constexpr ScriptedKey plain(SDLKey sym) { return {sym, KMOD_NONE, 0}; }
constexpr ScriptedKey shifted(SDLKey sym) { return {sym, KMOD_LSHIFT, 0}; }
// Printable keys: the key symbols of these characters are their ASCII codes.
constexpr ScriptedKey character(char c) { return {SDLKey(c), KMOD_NONE, uint16_t(c)}; }

// Every move and width change of a format, toward both ends and past them.
constexpr ScriptedKey moves[] = {
    plain(SDLK_PAGEDOWN), plain(SDLK_DOWN),   shifted(SDLK_DOWN), plain(SDLK_RIGHT), shifted(SDLK_RIGHT),
    plain(SDLK_END),      shifted(SDLK_END),  character('+'),     character('+'),    plain(SDLK_PAGEUP),
    plain(SDLK_UP),       shifted(SDLK_UP),   plain(SDLK_LEFT),   shifted(SDLK_LEFT), plain(SDLK_HOME),
    shifted(SDLK_HOME),   character('-'),     character('.'),     character('>'),    character(','),
    character('<'),       character('<'),
};

// The keypad, digits without a format and keys without any command.
constexpr ScriptedKey odd_keys[] = {
    plain(SDLK_KP3), plain(SDLK_KP1), shifted(SDLK_KP7), plain(SDLK_KP5), character('0'), character('9'),
    plain(SDLK_TAB), plain(SDLK_F1),
};

constexpr ScriptedKey TOGGLE = {SDLK_t, KMOD_LSHIFT, 'T'};
constexpr char LAST_RAW_DIGIT = '6';
constexpr char LAST_TILE_DIGIT = '7';

// Every format of raw mode, then of tile mode, each with every move; then
// back to raw mode and out.
std::vector<ScriptedKey> tour()
{
    std::vector<ScriptedKey> keys;
    for (char last : {LAST_RAW_DIGIT, LAST_TILE_DIGIT}) {
        for (char digit = '1'; digit <= last; ++digit) {
            keys.push_back(character(digit));
            keys.insert(keys.end(), std::begin(moves), std::end(moves));
        }
        keys.insert(keys.end(), std::begin(odd_keys), std::end(odd_keys));
        keys.push_back(TOGGLE);
    }
    keys.push_back(plain(SDLK_ESCAPE));
    return keys;
}

void push_key(Uint8 type, const ScriptedKey& key)
{
    SDL_Event event = {};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key.sym;
    event.key.keysym.mod = key.mod;
    event.key.keysym.unicode = key.unicode;
    SDL_PushEvent(&event);
}

} // namespace

// input_get_key's symbol is C++-mangled; --wrap renames references to it.
extern "C" KeyCode __real__Z13input_get_keyv();

extern "C" KeyCode __wrap__Z13input_get_keyv()
{
    static const std::vector<ScriptedKey> keys = tour();
    static size_t next;
    if (next < keys.size()) {
        push_key(SDL_KEYDOWN, keys[next]);
        push_key(SDL_KEYUP, keys[next]);
        ++next;
    }
    return __real__Z13input_get_keyv();
}
