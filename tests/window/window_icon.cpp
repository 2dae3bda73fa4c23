// Writes a window's icon as a window manager takes it, the largest image of
// its _NET_WM_ICON, or else the icon pixmap of its WM_HINTS and its mask, to
// a PNG of its red, green, blue and alpha: status 0, or 1 where the window
// has no icon. SDL 2 (under sdl12-compat) and Wine set _NET_WM_ICON; classic
// SDL 1.2 sets the pixmap alone.
// Usage: window_icon WINDOW-ID ICON.png
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Icon {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// _NET_WM_ICON: images of width, height and that many ARGB pixels, each a
// 32-bit value in a C long, as Xlib hands out format 32.
bool net_wm_icon(Display* display, Window window, Icon* icon)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, LONG_MAX, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) != Success || !data)
        return false;
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long at = 0; format == 32 && at + 2 <= count;) {
        const unsigned long width = values[at], height = values[at + 1];
        if (width == 0 || height == 0 || width * height > count - at - 2)
            break;
        if (width * height > icon->width * icon->height) {
            icon->width = unsigned(width);
            icon->height = unsigned(height);
            icon->rgba.clear();
            for (unsigned long i = 0; i < width * height; ++i) {
                const unsigned long argb = values[at + 2 + i];
                for (const int shift : {16, 8, 0, 24})
                    icon->rgba.push_back(uint8_t(argb >> shift));
            }
        }
        at += 2 + width * height;
    }
    XFree(data);
    return icon->width != 0;
}

// Each value of a mask as a byte of 0 to 255.
uint8_t channel(unsigned long pixel, unsigned long mask)
{
    return mask ? uint8_t((pixel & mask) * 255 / mask) : 0;
}

// WM_HINTS' icon pixmap, at the screen's depth and visual, and its mask.
bool hints_icon(Display* display, Window window, Icon* icon)
{
    XWMHints* hints = XGetWMHints(display, window);
    if (!hints)
        return false;
    const Pixmap pixmap = hints->flags & IconPixmapHint ? hints->icon_pixmap : None;
    const Pixmap mask = hints->flags & IconMaskHint ? hints->icon_mask : None;
    XFree(hints);
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (pixmap == None || !XGetGeometry(display, pixmap, &root, &x, &y, &width, &height, &border, &depth) ||
        int(depth) != DefaultDepth(display, DefaultScreen(display)))
        return false;
    XImage* image = XGetImage(display, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    XImage* bits = mask == None ? nullptr : XGetImage(display, mask, 0, 0, width, height, 1, XYPixmap);
    if (!image)
        return false;
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    icon->width = width;
    icon->height = height;
    for (unsigned row = 0; row < height; ++row)
        for (unsigned column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, int(column), int(row));
            for (const unsigned long channel_mask : {visual->red_mask, visual->green_mask, visual->blue_mask})
                icon->rgba.push_back(channel(pixel, channel_mask));
            icon->rgba.push_back(!bits || XGetPixel(bits, int(column), int(row)) ? 255 : 0);
        }
    XDestroyImage(image);
    if (bits)
        XDestroyImage(bits);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_icon WINDOW-ID ICON.png\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_icon: cannot open the display\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    Icon icon;
    if (!net_wm_icon(display, window, &icon) && !hints_icon(display, window, &icon)) {
        std::printf("the window has no icon: neither _NET_WM_ICON nor an icon pixmap in WM_HINTS\n");
        return 1;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = icon.width;
    image.height = icon.height;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, argv[2], 0, icon.rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "window_icon: cannot write %s\n", argv[2]);
        return 2;
    }
    return 0;
}
