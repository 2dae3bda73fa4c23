#include "platform/sdl/caption.h"

#include <SDL.h>

// SDL's X11 driver and the browser's SDL take the UTF-8 bytes as they are.
void caption_set(const char* text) { SDL_WM_SetCaption(text, text); }
