// pelk_snapshot: writes the picture that Pelk shows for a file after a list of
// keys as a 640x400 RGB PNG, rendered on the in-memory platform; and, for a
// long run of keys, the pictures at places along it, in the same run.
#include "core/cache/cache.h"
#include "core/formats/formats.h"
#include "core/render/chrome.h"
#include "core/viewer/viewer.h"
#include "platform/memory/memory_platform.h"
#include "platform/sdl/palette.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Turns the arguments after the output path into keys and marks, queued in command-line order on
// the in-memory platform. main then opens the file, draws the chrome and lets viewer_run work
// through the queue. A mark's number is the index in pictures of the PNG that write_picture saves
// for it, so names and marks must be pushed in step. Saving converts the surface as it stands at
// that moment, and the last save comes after the viewer has returned.
struct KeyName {
    const char* name;
    KeyCode code;
};

constexpr KeyName key_names[] = {
    {"up", KEY_UP},
    {"down", KEY_DOWN},
    {"left", KEY_LEFT},
    {"right", KEY_RIGHT},
    {"pgup", KEY_PAGE_UP},
    {"pgdn", KEY_PAGE_DOWN},
    {"home", KEY_HOME},
    {"end", KEY_END},
    {"shift-up", KEY_FINE_UP},
    {"shift-down", KEY_FINE_DOWN},
    {"shift-left", KEY_FINE_LEFT},
    {"shift-right", KEY_FINE_RIGHT},
    {"start", KEY_START},
    {"last", KEY_LAST},
};

void print_usage(FILE* out)
{
    std::fputs("usage: pelk_snapshot FILE OUT.png [KEY | PICTURE.png]...\n"
               "Writes what Pelk shows for FILE after the keys as a 640x400 PNG.\n"
               "KEY is one printable character (t 1 , . < > + - ...) or one of:\n"
               "  up down left right pgup pgdn home end\n"
               "  shift-up shift-down shift-left shift-right\n"
               "  start (Shift+Home)  last (Shift+End)\n"
               "PICTURE.png gets what Pelk shows after the keys before it.\n"
               "At most 65536 keys.\n",
               out);
}

// Returns 0 on success; on 1 *key is left unset, so the caller must not use it.
int parse_key(const char* text, KeyCode* key)
{
    // An empty argument fails the first test, so text[1] is never read past its end. A printable
    // character is its own key code: "t" gives 0x74.
    if (text[0] >= 0x20 && text[0] <= 0x7E && text[1] == '\0') {
        *key = KeyCode(text[0]);
        return 0;
    }
    for (const KeyName& entry : key_names)
        if (std::strcmp(entry.name, text) == 0) {
            *key = entry.code;
            return 0;
        }
    return 1;
}

int write_png(const char* path)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(MEMORY_SURFACE_WIDTH) * MEMORY_SURFACE_HEIGHT * 3);
    for (uint32_t y = 0; y < MEMORY_SURFACE_HEIGHT; ++y)
        for (uint32_t x = 0; x < MEMORY_SURFACE_WIDTH; ++x) {
            // The surface holds palette indices, with rows memory_pitch() apart, which need not
            // equal the width. With a pitch of 640, x 5 in row 2 is at 1285.
            const PaletteEntry& colour = screen_palette[memory_surface()[size_t(y) * memory_pitch() + x]];
            rgb.insert(rgb.end(), {colour.r, colour.g, colour.b});
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = MEMORY_SURFACE_WIDTH;
    image.height = MEMORY_SURFACE_HEIGHT;
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are packed without padding, as rgb is.
    if (!png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", path, image.message);
        return 1;
    }
    return 0;
}

// The pictures asked for along the keys, in order, and whether one failed.
std::vector<const char*> pictures;
bool picture_failed;

bool names_picture(const char* text)
{
    const size_t length = std::strlen(text);
    // The length test comes first because a short name such as "up" would make length - 4 wrap
    // around. A bare ".png" is refused here and ends up as an unknown key.
    return length > 4 && std::strcmp(text + length - 4, ".png") == 0;
}

// Or-ing keeps an earlier failure when later pictures succeed, and the run goes on.
void write_picture(uint32_t mark) { picture_failed |= write_png(pictures[mark]) != 0; }

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        print_usage(stdout);
        return 0;
    }
    if (argc < 3) {
        print_usage(stderr);
        return 1;
    }
    memory_platform_reset();
    memory_set_mark_hook(write_picture);
    for (int i = 3; i < argc; ++i) {
        if (names_picture(argv[i])) {
            pictures.push_back(argv[i]);
            memory_push_mark();
            continue;
        }
        KeyCode key;
        if (parse_key(argv[i], &key)) {
            std::fprintf(stderr, "pelk_snapshot: unknown key \"%s\"\n", argv[i]);
            print_usage(stderr);
            return 1;
        }
        if (memory_push_key(key)) {
            std::fprintf(stderr, "pelk_snapshot: more than %zu keys, which is as many as it takes\n",
                         MEMORY_KEY_QUEUE_SIZE);
            return 1;
        }
    }

    // The driver's start-up, then the loop until the scripted keys run out.
    const char* name = argv[1];
    spread_init();
    cache_file = std::fopen(name, "rb");
    if (!cache_file) {
        std::perror(name);
        return 1;
    }
    if (cache_open())
        return 1;
    draw_fixed_chrome(name);
    viewer_run();
    cache_close();
    // write_png stands first so that OUT.png is still attempted when an earlier picture failed;
    // the other order would skip it.
    return write_png(argv[2]) || picture_failed;
}
