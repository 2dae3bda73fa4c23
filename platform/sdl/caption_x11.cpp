#include "platform/sdl/caption.h"

#include <SDL.h>

// SDL's X11 driver sets the window's name from the UTF-8 bytes as they are.
void caption_set(const char* text) { SDL_WM_SetCaption(text, text); }
