// The window's caption, given as UTF-8. SDL 1.2 hands it to each system in
// its own way; one implementation per system, picked by the build.
#pragma once

void caption_set(const char* text);
