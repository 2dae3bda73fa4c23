// The SDL platform layer on SDL's dummy video driver: the window it opens,
// lazy locking and presenting, rows written into the real window surface, the
// palette, and the translation of events pushed into SDL's queue.
#include "platform/sdl/palette.h"
#include "platform/sdl/platform.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The surface calls of the layer, in order, seen by standing in for SDL's own
// functions and passing each call on. The lock count inside SDL_Surface is not
// kept up to date by every SDL 1.2 library, so it cannot show this.
namespace {

std::string surface_calls;

template <typename Function>
Function real_sdl(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The calls since the last look, and forgets them.
std::string take_surface_calls()
{
    std::string calls;
    calls.swap(surface_calls);
    return calls;
}

} // namespace

extern "C" int SDL_LockSurface(SDL_Surface* surface)
{
    static const auto real = real_sdl<int (*)(SDL_Surface*)>("SDL_LockSurface");
    surface_calls += "lock ";
    return real(surface);
}

extern "C" void SDL_UnlockSurface(SDL_Surface* surface)
{
    static const auto real = real_sdl<void (*)(SDL_Surface*)>("SDL_UnlockSurface");
    surface_calls += "unlock ";
    real(surface);
}

extern "C" int SDL_Flip(SDL_Surface* surface)
{
    static const auto real = real_sdl<int (*)(SDL_Surface*)>("SDL_Flip");
    surface_calls += "flip ";
    return real(surface);
}

namespace {

// Directories, a space and printf conversions: the caption must keep them all.
constexpr char FILE_NAME[] = "scans/%s%%d/disk 1.img";
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 400;

bool surface_started_black;

SDL_Surface* screen() { return SDL_GetVideoSurface(); }

// Whether every visible byte of the window surface holds value.
bool surface_is(uint8_t value)
{
    SDL_LockSurface(screen());
    const auto* pixels = static_cast<const uint8_t*>(screen()->pixels);
    bool same = true;
    for (int y = 0; y < WINDOW_HEIGHT && same; ++y)
        for (int x = 0; x < WINDOW_WIDTH && same; ++x)
            same = pixels[y * screen()->pitch + x] == value;
    SDL_UnlockSurface(screen());
    return same;
}

// One SDL start per test process, as in the program: platform_init and
// video_open once, platform_quit at the end.
class SdlEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Without a driver named, SDL would look for a real display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(platform_init(), 0);
        ASSERT_EQ(video_open(FILE_NAME), 0);
        surface_started_black = surface_is(0);
    }
    void TearDown() override { platform_quit(); }
};

[[maybe_unused]] ::testing::Environment* const sdl_environment =
    ::testing::AddGlobalTestEnvironment(new SdlEnvironment);

// Every test starts with an empty queue and an unlocked surface.
class SdlPlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        video_present();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        take_surface_calls();
    }
};
// Named after the area, so that its tests are found by that name.
using platform_sdl = SdlPlatformTest;

TEST_F(platform_sdl, OpensOneEightBitSoftwareWindow)
{
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->w, WINDOW_WIDTH);
    EXPECT_EQ(screen()->h, WINDOW_HEIGHT);
    EXPECT_EQ(screen()->format->BitsPerPixel, 8);
    EXPECT_GE(screen()->pitch, WINDOW_WIDTH);
    EXPECT_EQ(screen()->flags & (SDL_FULLSCREEN | SDL_DOUBLEBUF | SDL_RESIZABLE | SDL_OPENGL), 0u);
    ASSERT_NE(screen()->format->palette, nullptr);
    EXPECT_EQ(screen()->format->palette->ncolors, 256);
    EXPECT_TRUE(surface_started_black);
    EXPECT_STREQ(platform_build_name(), "Win32/SDL");
}

TEST_F(platform_sdl, CaptionIsTheNameAsGivenWithSuffix)
{
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(title, "scans/%s%%d/disk 1.img - Pelk");
    EXPECT_STREQ(icon, "scans/%s%%d/disk 1.img - Pelk");
}

TEST_F(platform_sdl, KeyPressesCarryCharactersAndRepeat)
{
    EXPECT_EQ(SDL_EnableUNICODE(-1), 1);
    int delay = 0;
    int interval = 0;
    SDL_GetKeyRepeat(&delay, &interval);
    EXPECT_EQ(delay, 250);
    EXPECT_EQ(interval, 30);
}

TEST_F(platform_sdl, BeginLocksOnceAndPresentUnlocksAndFlips)
{
    video_begin();
    video_begin();
    EXPECT_EQ(take_surface_calls(), "lock ");
    video_present();
    EXPECT_EQ(take_surface_calls(), "unlock flip ");
    video_present();
    EXPECT_EQ(take_surface_calls(), "");
}

TEST_F(platform_sdl, KeyQueryPresentsALockedFrameOnce)
{
    video_begin();
    take_surface_calls();
    EXPECT_EQ(input_get_key(), KEY_NONE);
    EXPECT_EQ(take_surface_calls(), "unlock flip ");
    EXPECT_EQ(input_get_key(), KEY_NONE);
    EXPECT_EQ(take_surface_calls(), "");
}

TEST_F(platform_sdl, RowsLandAsTwoByTwoBlocksInTheWindowSurface)
{
    constexpr uint8_t BACKGROUND = 0xEE;
    SDL_LockSurface(screen());
    auto* pixels = static_cast<uint8_t*>(screen()->pixels);
    for (int y = 0; y < WINDOW_HEIGHT; ++y)
        std::memset(pixels + y * screen()->pitch, BACKGROUND, WINDOW_WIDTH);
    SDL_UnlockSurface(screen());

    uint8_t run[400];
    for (int i = 0; i < 400; ++i)
        run[i] = uint8_t(i * 7 + 1);
    struct Row {
        int32_t x, y, count;
    };
    const Row rows[] = {
        {-3, 10, 5},   // run[3] and run[4] at columns 0 and 1
        {319, 0, 5},   // run[0] at column 319 only
        {0, 199, 400}, // run[0..319] across the bottom row
        {100, 50, 1},
        {320, 5, 10}, {0, -1, 10}, {0, 200, 10}, {5, 5, 0}, {5, 6, -4}, {-5, 7, 5}, // nothing
    };
    // Every pixel of a run whose column and row are on the screen, at its own column.
    static uint8_t expected[200][320];
    std::memset(expected, BACKGROUND, sizeof expected);
    video_begin();
    for (const Row& row : rows) {
        video_draw_row(row.x, row.y, run, row.count);
        for (int32_t i = 0; i < row.count; ++i)
            if (row.x + i >= 0 && row.x + i < 320 && row.y >= 0 && row.y < 200)
                expected[row.y][row.x + i] = run[i];
    }
    video_present();

    SDL_LockSurface(screen());
    pixels = static_cast<uint8_t*>(screen()->pixels);
    int wrong = 0;
    for (int y = 0; y < WINDOW_HEIGHT; ++y)
        for (int x = 0; x < WINDOW_WIDTH; ++x)
            if (pixels[y * screen()->pitch + x] != expected[y / 2][x / 2] && ++wrong <= 5) {
                ADD_FAILURE() << "window pixel (" << x << ", " << y << ") is "
                              << int(pixels[y * screen()->pitch + x]) << ", expected "
                              << int(expected[y / 2][x / 2]);
            }
    SDL_UnlockSurface(screen());
    EXPECT_EQ(wrong, 0);
}

// The palette goes to SDL as the physical palette only, which no SDL 1.2
// library lets a program read back (the surface's own palette stays the
// library's default): the table handed over is checked instead.
TEST_F(platform_sdl, PaletteHoldsTheFixedColours)
{
    struct Entry {
        int index;
        uint8_t r, g, b;
    };
    const Entry entries[] = {
        {0, 0, 0, 0},         {1, 0, 0, 170},       {6, 170, 85, 0},     {7, 170, 170, 170},
        {8, 85, 85, 85},      {14, 255, 255, 85},   {15, 255, 255, 255}, {16, 0, 0, 0},
        {17, 20, 20, 20},     {24, 113, 113, 113},  {28, 182, 182, 182}, {31, 255, 255, 255},
        {32, 0, 0, 255},      {33, 64, 0, 255},     {36, 255, 0, 255},   {39, 255, 0, 64},
        {44, 255, 255, 0},    {52, 0, 255, 255},    {55, 0, 64, 255},    {62, 255, 125, 190},
        {80, 182, 182, 255},  {92, 255, 255, 182},  {112, 113, 0, 0},    {140, 113, 113, 56},
        {184, 64, 0, 0},      {200, 32, 32, 64},    {223, 32, 40, 64},   {247, 44, 48, 64},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE("entry " + std::to_string(entry.index));
        const PaletteEntry& colour = screen_palette[entry.index];
        EXPECT_EQ(colour.r, entry.r);
        EXPECT_EQ(colour.g, entry.g);
        EXPECT_EQ(colour.b, entry.b);
    }
    for (int index = 248; index < 256; ++index) {
        const PaletteEntry& colour = screen_palette[index];
        EXPECT_EQ(colour.r | colour.g | colour.b, 0) << "entry " << index;
    }
    for (int index = 0; index < 256; ++index)
        EXPECT_EQ(screen_palette[index].unused, 0) << "entry " << index;
}

// What one queued event should yield. Those that yield nothing must be dropped
// without taking the event behind them along.
struct KeyCase {
    std::string what;
    Uint8 type;
    SDLKey sym;
    SDLMod mod;
    Uint16 unicode;
    KeyCode expected;
};

SDLMod mods(int bits) { return SDLMod(bits); }

std::vector<KeyCase> key_cases()
{
    std::vector<KeyCase> cases;
    // The key table: its codes depend on Shift alone, never on the character.
    struct TableKey {
        const char* name;
        SDLKey sym;
        Uint16 unicode;
        KeyCode plain, shifted;
    };
    const TableKey table_keys[] = {
        {"Escape", SDLK_ESCAPE, 27, KEY_QUIT, KEY_QUIT},
        {"Up", SDLK_UP, 0, KEY_UP, KEY_FINE_UP},
        {"KP8", SDLK_KP8, '8', KEY_UP, KEY_FINE_UP},
        {"Down", SDLK_DOWN, 0, KEY_DOWN, KEY_FINE_DOWN},
        {"KP2", SDLK_KP2, '2', KEY_DOWN, KEY_FINE_DOWN},
        {"Left", SDLK_LEFT, 0, KEY_LEFT, KEY_FINE_LEFT},
        {"KP4", SDLK_KP4, '4', KEY_LEFT, KEY_FINE_LEFT},
        {"Right", SDLK_RIGHT, 0, KEY_RIGHT, KEY_FINE_RIGHT},
        {"KP6", SDLK_KP6, '6', KEY_RIGHT, KEY_FINE_RIGHT},
        {"PageUp", SDLK_PAGEUP, 0, KEY_PAGE_UP, KEY_PAGE_UP},
        {"KP9", SDLK_KP9, '9', KEY_PAGE_UP, KEY_PAGE_UP},
        {"PageDown", SDLK_PAGEDOWN, 0, KEY_PAGE_DOWN, KEY_PAGE_DOWN},
        {"KP3", SDLK_KP3, '3', KEY_PAGE_DOWN, KEY_PAGE_DOWN},
        {"Home", SDLK_HOME, 0, KEY_HOME, KEY_START},
        {"KP7", SDLK_KP7, '7', KEY_HOME, KEY_START},
        {"End", SDLK_END, 0, KEY_END, KEY_LAST},
        {"KP1", SDLK_KP1, '1', KEY_END, KEY_LAST},
    };
    struct Modifiers {
        const char* name;
        SDLMod mod;
        bool shifted;
    };
    const Modifiers modifier_states[] = {
        {"", KMOD_NONE, false},
        {"LShift+", KMOD_LSHIFT, true},
        {"RShift+", KMOD_RSHIFT, true},
        {"both Shifts+", mods(KMOD_LSHIFT | KMOD_RSHIFT), true},
        {"Ctrl+", KMOD_LCTRL, false},
        {"Alt+", KMOD_RALT, false},
        {"NumLock+", KMOD_NUM, false},
        {"CapsLock+", KMOD_CAPS, false},
        {"Ctrl+Alt+Meta+", mods(KMOD_RCTRL | KMOD_LALT | KMOD_LMETA), false},
        {"NumLock+Ctrl+RShift+", mods(KMOD_NUM | KMOD_LCTRL | KMOD_RSHIFT), true},
    };
    for (const TableKey& key : table_keys)
        for (const Modifiers& state : modifier_states)
            cases.push_back({std::string(state.name) + key.name, SDL_KEYDOWN, key.sym, state.mod, key.unicode,
                             state.shifted ? key.shifted : key.plain});

    // Keys outside the table yield their printable ASCII character.
    for (int c = 0x20; c <= 0x7E; ++c)
        cases.push_back({"character " + std::to_string(c), SDL_KEYDOWN, SDLKey(std::tolower(c)),
                         std::isupper(c) ? KMOD_LSHIFT : KMOD_NONE, Uint16(c), KeyCode(c)});

    const KeyCase others[] = {
        {"KP5 with Num Lock", SDL_KEYDOWN, SDLK_KP5, KMOD_NUM, '5', '5'},
        {"KP0 with Num Lock", SDL_KEYDOWN, SDLK_KP0, KMOD_NUM, '0', '0'},
        {"KP5 without character", SDL_KEYDOWN, SDLK_KP5, KMOD_NONE, 0, KEY_NONE},
        {"KP0 without character", SDL_KEYDOWN, SDLK_KP0, KMOD_NONE, 0, KEY_NONE},
        {"keypad plus", SDL_KEYDOWN, SDLK_KP_PLUS, KMOD_NONE, '+', '+'},
        {"keypad minus with Shift", SDL_KEYDOWN, SDLK_KP_MINUS, KMOD_LSHIFT, '-', '-'},
        {"keypad Enter", SDL_KEYDOWN, SDLK_KP_ENTER, KMOD_NONE, '\r', KEY_NONE},
        {"Insert", SDL_KEYDOWN, SDLK_INSERT, KMOD_NONE, 0, KEY_NONE},
        {"Return", SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE, '\r', KEY_NONE},
        {"Tab", SDL_KEYDOWN, SDLK_TAB, KMOD_NONE, '\t', KEY_NONE},
        {"Backspace", SDL_KEYDOWN, SDLK_BACKSPACE, KMOD_NONE, '\b', KEY_NONE},
        {"Delete", SDL_KEYDOWN, SDLK_DELETE, KMOD_NONE, 0x7F, KEY_NONE},
        {"Ctrl+A", SDL_KEYDOWN, SDLK_a, KMOD_LCTRL, 0x01, KEY_NONE},
        {"character 0x1F", SDL_KEYDOWN, SDLK_MINUS, mods(KMOD_LCTRL | KMOD_LSHIFT), 0x1F, KEY_NONE},
        {"F1", SDL_KEYDOWN, SDLK_F1, KMOD_NONE, 0, KEY_NONE},
        {"Shift alone", SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT, 0, KEY_NONE},
        {"character 0x80", SDL_KEYDOWN, SDLK_WORLD_0, KMOD_NONE, 0x80, KEY_NONE},
        {"e acute", SDL_KEYDOWN, SDLK_e, KMOD_NONE, 0xE9, KEY_NONE},
        {"euro sign", SDL_KEYDOWN, SDLK_e, KMOD_RALT, 0x20AC, KEY_NONE},
        {"character 0xFFFF", SDL_KEYDOWN, SDLK_WORLD_95, KMOD_NONE, 0xFFFF, KEY_NONE},
        {"release of Right", SDL_KEYUP, SDLK_RIGHT, KMOD_NONE, 0, KEY_NONE},
        {"release of a", SDL_KEYUP, SDLK_a, KMOD_NONE, 'a', KEY_NONE},
        {"release of Escape", SDL_KEYUP, SDLK_ESCAPE, KMOD_NONE, 27, KEY_NONE},
        {"mouse motion", SDL_MOUSEMOTION, SDLK_UNKNOWN, KMOD_NONE, 0, KEY_NONE},
        {"mouse button", SDL_MOUSEBUTTONDOWN, SDLK_UNKNOWN, KMOD_NONE, 0, KEY_NONE},
        {"focus change", SDL_ACTIVEEVENT, SDLK_UNKNOWN, KMOD_NONE, 0, KEY_NONE},
        {"expose", SDL_VIDEOEXPOSE, SDLK_UNKNOWN, KMOD_NONE, 0, KEY_NONE},
        {"user event", SDL_USEREVENT, SDLK_UNKNOWN, KMOD_NONE, 0, KEY_NONE},
        {"window closed", SDL_QUIT, SDLK_UNKNOWN, KMOD_NONE, 0, KEY_QUIT},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    return cases;
}

void push(Uint8 type, SDLKey sym, SDLMod mod, Uint16 unicode)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        event.key.keysym.unicode = unicode;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

// Each event is queued in front of a tap of Right (its press and release): a
// code comes first and Right on the next call, a dropped event lets the same
// call reach Right.
TEST_F(platform_sdl, TranslatesEachQueuedEvent)
{
    for (const KeyCase& key : key_cases()) {
        SCOPED_TRACE(key.what);
        push(key.type, key.sym, key.mod, key.unicode);
        push(SDL_KEYDOWN, SDLK_RIGHT, KMOD_NONE, 0);
        push(SDL_KEYUP, SDLK_RIGHT, KMOD_NONE, 0);
        if (key.expected != KEY_NONE) {
            EXPECT_EQ(input_get_key(), key.expected);
        }
        EXPECT_EQ(input_get_key(), KEY_RIGHT);
        EXPECT_EQ(input_get_key(), KEY_NONE);
    }
}

// The presses and releases of Right and Left queued for one call, as
// "+r -l ...": the codes that come, one a call. SDL has every key up here, as
// after taps that a frame outlasted; sdl12-compat then repeats the last key
// pressed after its release, which must not act. Keys still held (pressed
// again before a release) repeat.
TEST_F(platform_sdl, DropsTheRepeatsOfAReleasedKey)
{
    struct Case {
        const char* events;
        std::vector<KeyCode> expected;
    };
    const Case cases[] = {
        {"+r -r +r", {KEY_RIGHT}},
        {"+r -r +r -r", {KEY_RIGHT, KEY_RIGHT}},
        {"+l -l +r -r +r", {KEY_LEFT, KEY_RIGHT}},
        {"+r +r +r -r", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}},
    };
    for (const Case& sequence : cases) {
        SCOPED_TRACE(sequence.events);
        for (const char* event = sequence.events; *event; event += event[2] ? 3 : 2)
            push(event[0] == '+' ? SDL_KEYDOWN : SDL_KEYUP, event[1] == 'r' ? SDLK_RIGHT : SDLK_LEFT, KMOD_NONE, 0);
        for (const KeyCode expected : sequence.expected)
            EXPECT_EQ(input_get_key(), expected);
        EXPECT_EQ(input_get_key(), KEY_NONE);
    }
}

} // namespace
