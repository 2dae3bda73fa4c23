// A second platform for tests, benchmarks and tools: a 640x400 surface in
// memory and a scripted queue of key codes, with the window's lazy lock and
// present. When the script runs out, input_get_key yields KEY_QUIT.
#pragma once
#include "platform/sdl/platform.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t MEMORY_SURFACE_WIDTH = 640;
constexpr uint32_t MEMORY_SURFACE_HEIGHT = 400;

// Clears the surface to fill, empties the key queue and the counters, and
// sets the row pitch (at least 640).
void memory_platform_reset(uint32_t pitch = MEMORY_SURFACE_WIDTH, uint8_t fill = 0);
constexpr size_t MEMORY_KEY_QUEUE_SIZE = 1 << 16;

// Queues the key; 1, queueing nothing, when the queue already holds
// MEMORY_KEY_QUEUE_SIZE keys.
int memory_push_key(KeyCode key);
void memory_push_keys(const KeyCode* keys, size_t count);
// Marks the place after the keys pushed so far: once the frame of those keys
// is presented, before the next key is taken, input_get_key calls the hook
// with the mark's number (0 for the first mark pushed).
void memory_push_mark();
void memory_set_mark_hook(void (*hook)(uint32_t mark));

const uint8_t* memory_surface();
uint32_t memory_pitch();
// The colour index at logical pixel (x, y): the top-left byte of its block.
uint8_t memory_pixel(int32_t x, int32_t y);
// The 320x200 logical screen, row after row.
void memory_logical_screen(uint8_t* out);

bool memory_locked();
uint32_t memory_lock_count();
uint32_t memory_flip_count();
