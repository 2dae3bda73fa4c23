/*
 * Keeps the surface, lock state and scripted keys in file-level variables, which one reset returns
 * to a known start. Rows go into the byte vector through the writer the window also uses. Each
 * input_get_key presents first, then runs the marks due at the current queue position, then takes
 * a key.
 */
#include "platform/memory/memory_platform.h"

#include "platform/sdl/surface_rows.h"

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> surface(size_t(MEMORY_SURFACE_WIDTH) * MEMORY_SURFACE_HEIGHT);
uint32_t pitch = MEMORY_SURFACE_WIDTH;
bool locked;
uint32_t lock_count;
uint32_t flip_count;

KeyCode key_queue[MEMORY_KEY_QUEUE_SIZE];
size_t key_head;
size_t key_tail;

// The place of each mark in the key queue, in order, and the next one due.
std::vector<size_t> marks;
size_t next_mark;
void (*mark_hook)(uint32_t mark);

} // namespace

void memory_platform_reset(uint32_t new_pitch, uint8_t fill)
{
    pitch = new_pitch < MEMORY_SURFACE_WIDTH ? MEMORY_SURFACE_WIDTH : new_pitch;
    // May move the buffer, so a pointer got from memory_surface before a reset must be fetched
    // again.
    surface.assign(size_t(pitch) * MEMORY_SURFACE_HEIGHT, fill);
    locked = false;
    lock_count = 0;
    flip_count = 0;
    key_head = key_tail = 0;
    marks.clear();
    next_mark = 0;
    mark_hook = nullptr;
}

int memory_push_key(KeyCode key)
{
    // Taken keys free no room: key_tail goes back only on reset, so the limit counts keys pushed
    // since then.
    if (key_tail == MEMORY_KEY_QUEUE_SIZE)
        return 1;
    key_queue[key_tail++] = key;
    return 0;
}

void memory_push_keys(const KeyCode* keys, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        memory_push_key(keys[i]);
}

void memory_push_mark() { marks.push_back(key_tail); }

void memory_set_mark_hook(void (*hook)(uint32_t mark)) { mark_hook = hook; }

const uint8_t* memory_surface() { return surface.data(); }
uint32_t memory_pitch() { return pitch; }

// At pitch 640, pixel (3, 2) is byte 4 * 640 + 6 = 2566; x must be 0-319 and y 0-199.
uint8_t memory_pixel(int32_t x, int32_t y) { return surface[size_t(2 * y) * pitch + size_t(2 * x)]; }

void memory_logical_screen(uint8_t* out)
{
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y)
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x)
            *out++ = memory_pixel(x, y);
}

bool memory_locked() { return locked; }
uint32_t memory_lock_count() { return lock_count; }
uint32_t memory_flip_count() { return flip_count; }

int platform_init() { return 0; }
void platform_quit() {}
const char* platform_build_name() { return "memory"; }
int video_open(const char*) { return 0; }

void video_begin()
{
    if (locked)
        return;
    locked = true;
    ++lock_count;
}

void video_present()
{
    if (!locked)
        return;
    locked = false;
    ++flip_count;
}

void video_draw_row(int32_t x, int32_t y, const uint8_t* pixels, int32_t count)
{
    surface_write_row(surface.data(), pitch, x, y, pixels, count);
}

KeyCode input_get_key()
{
    video_present();
    // A mark pushed after two keys holds 2 and comes due before the third is taken. Marks at one
    // place run in the same call; with no hook they are passed over.
    for (; next_mark < marks.size() && marks[next_mark] == key_head; ++next_mark)
        if (mark_hook)
            mark_hook(uint32_t(next_mark));
    return key_head < key_tail ? key_queue[key_head++] : KEY_QUIT;
}
