// Keeps each top-level window's WM_STATE as a window manager does: NormalState
// once the window is mapped, WithdrawnState once it is unmapped. Plain Xvfb
// runs no window manager, and Wine, before it hides a window that it mapped,
// waits up to 2 s for that window's state to leave WithdrawnState: 2 s more
// on every quit of pelk.exe. Prints "ready" once it watches the screen, then
// runs until the X server ends or it is killed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace {

// A window may be gone by the time its state is written.
int ignore_error(Display*, XErrorEvent*) { return 0; }

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "wm_state: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_error);
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        Window window = 0;
        long state = WithdrawnState;
        if (event.type == MapNotify && !event.xmap.override_redirect) {
            window = event.xmap.window;
            state = NormalState;
        } else if (event.type == UnmapNotify) {
            window = event.xunmap.window;
        } else {
            continue;
        }
        // State, icon window (none).
        const long value[2] = {state, None};
        XChangeProperty(display, window, wm_state, wm_state, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value), 2);
        XFlush(display);
    }
}
