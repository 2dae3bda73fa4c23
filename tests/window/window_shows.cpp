// Waits until a window shows a picture, pixel for pixel: status 0 once it
// does, 1 when it has not within the seconds given, having written what it
// showed last beside the picture (NAME.window.png) and said how many pixels
// differ. For long runs of checks: one grab costs a few milliseconds here,
// a hundred times less than ImageMagick's import and compare.
// Usage: window_shows WINDOW-ID PICTURE.png SECONDS
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

int read_png(const char* path, Picture* picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return 1;
    image.format = PNG_FORMAT_RGB;
    picture->width = image.width;
    picture->height = image.height;
    picture->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) ? 0 : 1;
}

// The window's pixels as RGB; 1 where it cannot be read.
int grab(Display* display, Window window, Picture* picture)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return 1;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return 1;
    picture->width = attributes.width;
    picture->height = attributes.height;
    picture->rgb.clear();
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            for (const unsigned long mask : {image->red_mask, image->green_mask, image->blue_mask})
                picture->rgb.push_back(uint8_t((pixel & mask) * 255 / mask));
        }
    XDestroyImage(image);
    return 0;
}

uint32_t differing_pixels(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height)
        return a.width * a.height;
    uint32_t count = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        count += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    return count;
}

// X errors (the window gone) end the wait as a mismatch would.
int no_window(Display*, XErrorEvent*) { std::exit(1); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: window_shows WINDOW-ID PICTURE.png SECONDS\n");
        return 2;
    }
    Picture want;
    if (read_png(argv[2], &want)) {
        std::fprintf(stderr, "window_shows: cannot read %s\n", argv[2]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_shows: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(no_window);
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[3]));
    Picture shown;
    for (;;) {
        if (grab(display, window, &shown) == 0 && differing_pixels(shown, want) == 0)
            return 0;
        if (std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string out = std::string(argv[2], std::string(argv[2]).size() - 4) + ".window.png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = shown.width;
    image.height = shown.height;
    image.format = PNG_FORMAT_RGB;
    if (!shown.rgb.empty())
        png_image_write_to_file(&image, out.c_str(), 0, shown.rgb.data(), 0, nullptr);
    std::printf("%u pixels differ; the window shows %s\n", differing_pixels(shown, want), out.c_str());
    return 1;
}
