// Writes Pelk's icon, an SVG of the eye that the title corner shows, in the
// title's colours, to the file named. Built for the web page and run by node.
#include "core/render/chrome.h"
#include "core/render/draw.h"
#include "platform/sdl/palette.h"

#include <cstdio>

namespace {

constexpr uint32_t EYE = 1;

void print_colour(FILE* out, uint8_t index)
{
    const PaletteEntry& colour = screen_palette[index];
    std::fprintf(out, "#%02x%02x%02x", colour.r, colour.g, colour.b);
}

} // namespace

int main(int argc, char** argv)
{
    FILE* out = argc == 2 ? std::fopen(argv[1], "w") : nullptr;
    if (!out) {
        std::fputs("usage: pelk_icon ICON.svg\n", stderr);
        return 1;
    }
    // The glyph's 8x8 pixels with one pixel of background around them.
    std::fputs("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-1 -1 10 10\" shape-rendering=\"crispEdges\">"
               "<rect x=\"-1\" y=\"-1\" width=\"10\" height=\"10\" fill=\"", out);
    print_colour(out, TEXT_BACKGROUND);
    std::fputs("\"/><path fill=\"", out);
    print_colour(out, BAND_EVEN);
    std::fputs("\" d=\"", out);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (font_8x8[EYE * 8 + y] & (0x80 >> x))
                std::fprintf(out, "M%d %dh1v1h-1z", x, y);
    std::fputs("\"/></svg>\n", out);
    return std::fclose(out) == 0 ? 0 : 1;
}
