#include "platform/sdl/caption.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

// SDL 1.2 on Windows passes the caption through the ANSI code page, where a
// name beyond it turns into question marks, to a window of the ANSI API: a
// wide caption sent through SDL's window procedure would be narrowed again,
// so it goes to the default procedure of the wide API, which stores it.
void caption_set(const char* text)
{
    SDL_WM_SetCaption(text, text);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (size <= 0 || SDL_GetWMInfo(&info) != 1)
        return;
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    DefWindowProcW(info.window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}
