// Writes Pelk's icon, the eye that the title corner shows, in the title
// corner's highlight on its background, to the files named: an SVG, and a
// PNG of 180x180 pixels for home screens that want one. Built for the web page
// and run by node.
#include "core/render/chrome.h"
#include "core/render/draw.h"
#include "platform/sdl/palette.h"

#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t EYE = 1;
// The glyph's 8x8 cells with one cell of background around them.
constexpr int CELLS = 10;
constexpr int PNG_CELL = 18;
constexpr int PNG_SIZE = CELLS * PNG_CELL;
constexpr uint8_t ICON_BACKGROUND = TEXT_BACKGROUND;
constexpr uint8_t ICON_EYE = HIGHLIGHT;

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

// A PNG of two colours, a bit a pixel, its rows in zlib's stored blocks: the
// icon is a few KB either way, and needs no compressor here.
std::vector<uint8_t> icon_png()
{
    constexpr int ROW_BYTES = (PNG_SIZE + 7) / 8;
    std::vector<uint8_t> rows;
    for (int y = 0; y < PNG_SIZE; ++y) {
        rows.push_back(0); // no filter
        for (int byte = 0; byte < ROW_BYTES; ++byte) {
            uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byte * 8 + bit;
                if (x < PNG_SIZE && eye_at(x / PNG_CELL, y / PNG_CELL))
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
    put_u32(&header, PNG_SIZE);
    put_u32(&header, PNG_SIZE);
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

} // namespace

int main(int argc, char** argv)
{
    FILE* svg = argc == 3 ? std::fopen(argv[1], "w") : nullptr;
    FILE* png = svg ? std::fopen(argv[2], "wb") : nullptr;
    if (!png) {
        std::fputs("usage: pelk_icon ICON.svg ICON.png\n", stderr);
        return 1;
    }
    write_svg(svg);
    const std::vector<uint8_t> bytes = icon_png();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), png) == bytes.size();
    const bool svg_closed = std::fclose(svg) == 0;
    const bool png_closed = std::fclose(png) == 0;
    return written && svg_closed && png_closed ? 0 : 1;
}
