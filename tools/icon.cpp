// Writes Pelk's icon, the eye that the title corner shows, in the title
// corner's highlight on its background, to the files named: an SVG, and PNGs
// of the sizes given, for home screens and icon themes that want pixels; a
// maskable PNG keeps the eye within the circle of 80 % of its side that a
// launcher's mask may leave. The page's build runs it under node, the
// desktop's build on the build machine.
#include "core/render/chrome.h"
#include "core/render/draw.h"
#include "platform/sdl/palette.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t EYE = 1;
// The glyph's 8x8 cells with one cell of background around them.
constexpr int CELLS = 10;
constexpr int MAX_PNG_SIZE = 4096;
constexpr uint8_t ICON_BACKGROUND = TEXT_BACKGROUND;
constexpr uint8_t ICON_EYE = HIGHLIGHT;
// A maskable icon's safe zone: the circle at its middle whose diameter is 80 %
// of its side.
constexpr double SAFE_DIAMETER = 0.8;

// Whether the cell at x, y (0 to 9, the glyph from 1 to 8) is the eye's.
bool eye_at(int x, int y)
{
    return x >= 1 && x <= 8 && y >= 1 && y <= 8 && (font_8x8[EYE * 8 + y - 1] & (0x80 >> (x - 1)));
}

void print_colour(FILE* out, uint8_t index)
{
    const PaletteEntry& colour = screen_palette[index];
    std::fprintf(out, "#%02x%02x%02x", colour.r, colour.g, colour.b);
}

void write_svg(FILE* out)
{
    std::fprintf(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">"
                      "<rect width=\"%d\" height=\"%d\" fill=\"", CELLS, CELLS, CELLS, CELLS);
    print_colour(out, ICON_BACKGROUND);
    std::fputs("\"/><path fill=\"", out);
    print_colour(out, ICON_EYE);
    std::fputs("\" d=\"", out);
    for (int y = 0; y < CELLS; ++y)
        for (int x = 0; x < CELLS; ++x)
            if (eye_at(x, y))
                std::fprintf(out, "M%d %dh1v1h-1z", x, y);
    std::fputs("\"/></svg>\n", out);
}

void put_u32(std::vector<uint8_t>* bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->push_back(uint8_t(value >> shift));
}

// CRC-32 as PNG's chunks have it.
uint32_t crc32_of(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void put_chunk(std::vector<uint8_t>* png, const char* type, const std::vector<uint8_t>& data)
{
    put_u32(png, uint32_t(data.size()));
    const size_t start = png->size();
    png->insert(png->end(), type, type + 4);
    png->insert(png->end(), data.begin(), data.end());
    put_u32(png, crc32_of(png->data() + start, png->size() - start));
}

// Whether every pixel of the eye, drawn in cells of cell pixels in the middle
// of a square of size pixels, lies within the safe circle.
bool eye_is_safe(int size, int cell)
{
    const double radius = SAFE_DIAMETER * size / 2, middle = size / 2.0;
    const int margin = (size - cell * CELLS) / 2;
    for (int y = 0; y < CELLS; ++y)
        for (int x = 0; x < CELLS; ++x)
            for (const int corner : {0, 1, 2, 3}) {
                const double dx = margin + (x + corner % 2) * cell - middle;
                const double dy = margin + (y + corner / 2) * cell - middle;
                if (eye_at(x, y) && dx * dx + dy * dy > radius * radius)
                    return false;
            }
    return true;
}

// A PNG of SIZE x SIZE pixels and two colours, a bit a pixel, its rows in
// zlib's stored blocks: the icon is a few KB either way, and needs no
// compressor here. Each cell is a whole number of pixels, so that the eye
// stays crisp at any size; what the cells leave is background, around them.
// A maskable one has the largest cells that keep the eye in the safe circle.
std::vector<uint8_t> icon_png(int size, bool maskable)
{
    int cell = size / CELLS;
    while (maskable && cell > 1 && !eye_is_safe(size, cell))
        --cell;
    const int margin = (size - cell * CELLS) / 2;
    const int row_bytes = (size + 7) / 8;
    std::vector<uint8_t> rows;
    for (int y = 0; y < size; ++y) {
        rows.push_back(0); // no filter
        for (int byte = 0; byte < row_bytes; ++byte) {
            uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byte * 8 + bit - margin;
                const int row = y - margin;
                if (x >= 0 && row >= 0 && x < cell * CELLS && row < cell * CELLS && eye_at(x / cell, row / cell))
                    bits |= uint8_t(0x80 >> bit);
            }
            rows.push_back(bits);
        }
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    for (size_t at = 0; at < rows.size() || at == 0;) {
        const size_t length = rows.size() - at < 0xFFFF ? rows.size() - at : 0xFFFF;
        zlib.push_back(at + length == rows.size() ? 1 : 0);
        for (const uint16_t half : {uint16_t(length), uint16_t(~length)}) {
            zlib.push_back(uint8_t(half));
            zlib.push_back(uint8_t(half >> 8));
        }
        zlib.insert(zlib.end(), rows.begin() + long(at), rows.begin() + long(at + length));
        at += length;
    }
    uint32_t a = 1, b = 0; // Adler-32
    for (const uint8_t byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_u32(&zlib, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put_u32(&header, uint32_t(size));
    put_u32(&header, uint32_t(size));
    header.insert(header.end(), {1, 3, 0, 0, 0}); // 1 bit, palette, no interlace
    put_chunk(&png, "IHDR", header);
    std::vector<uint8_t> palette;
    for (const uint8_t index : {ICON_BACKGROUND, ICON_EYE})
        palette.insert(palette.end(), {screen_palette[index].r, screen_palette[index].g, screen_palette[index].b});
    put_chunk(&png, "PLTE", palette);
    put_chunk(&png, "IDAT", zlib);
    put_chunk(&png, "IEND", {});
    return png;
}

// The size of a PNG, in pixels: at least one a cell, at most MAX_PNG_SIZE.
int parse_size(const char* text)
{
    char* end = nullptr;
    const long size = std::strtol(text, &end, 10);
    return *text && !*end && size >= CELLS && size <= MAX_PNG_SIZE ? int(size) : 0;
}

} // namespace

// Whether the PNG whose arguments start at argv[i] is maskable.
bool maskable_at(char** argv, int i) { return std::strcmp(argv[i], "--maskable") == 0; }

int main(int argc, char** argv)
{
    int valid = argc >= 2;
    for (int i = 2; valid && i < argc; i += 2) {
        i += maskable_at(argv, i);
        valid = i + 1 < argc && parse_size(argv[i + 1]) != 0;
    }
    if (!valid) {
        std::fprintf(stderr, "usage: pelk_icon ICON.svg [[--maskable] ICON.png SIZE]...\n"
                             "(SIZE: %d to %d pixels)\n", CELLS, MAX_PNG_SIZE);
        return 1;
    }
    FILE* svg = std::fopen(argv[1], "w");
    if (svg)
        write_svg(svg);
    if (!svg || std::fclose(svg) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; i += 2) {
        const bool maskable = maskable_at(argv, i);
        i += maskable;
        const std::vector<uint8_t> bytes = icon_png(parse_size(argv[i + 1]), maskable);
        FILE* png = std::fopen(argv[i], "wb");
        const bool written = png && std::fwrite(bytes.data(), 1, bytes.size(), png) == bytes.size();
        if (!png || std::fclose(png) != 0 || !written) {
            std::perror(argv[i]);
            return 1;
        }
    }
    return 0;
}
