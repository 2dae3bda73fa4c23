// Writes Pelk's icon (core/render/icon.h) to the files named: an SVG, PNGs
// of the sizes given, for home screens and icon themes that want pixels, and
// Windows icons (.ico) of the sizes given, for pelk.exe's resources; a
// maskable PNG keeps the eye within the circle of 80 % of its side that a
// launcher's mask may leave. The page's build runs it under node, the
// desktop's build on the build machine.
#include "core/render/icon.h"
#include "platform/sdl/palette.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int MAX_PNG_SIZE = 4096;
// A Windows icon's directory gives each side in a byte, 0 for 256.
constexpr int MAX_ICO_SIZE = 256;
constexpr int MAX_ICO_IMAGES = 16;
// A maskable icon's safe zone: the circle at its middle whose diameter is 80 %
// of its side.
constexpr double SAFE_DIAMETER = 0.8;

void print_colour(FILE* out, uint8_t index)
{
    const PaletteEntry& colour = screen_palette[index];
    std::fprintf(out, "#%02x%02x%02x", colour.r, colour.g, colour.b);
}

void write_svg(FILE* out)
{
    std::fprintf(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">"
                      "<rect width=\"%d\" height=\"%d\" fill=\"", ICON_CELLS, ICON_CELLS, ICON_CELLS, ICON_CELLS);
    print_colour(out, ICON_BACKGROUND);
    std::fputs("\"/><path fill=\"", out);
    print_colour(out, ICON_EYE);
    std::fputs("\" d=\"", out);
    for (int y = 0; y < ICON_CELLS; ++y)
        for (int x = 0; x < ICON_CELLS; ++x)
            if (icon_cell_is_eye(x, y))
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

// Appends one row of the icon's pixels, a bit a pixel (1 for the eye), the
// leftmost in the most significant bit, padded with zeros to row_bytes.
void put_bit_row(std::vector<uint8_t>* bytes, const uint8_t* pixels, int size, int row_bytes)
{
    for (int byte = 0; byte < row_bytes; ++byte) {
        uint8_t bits = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int x = byte * 8 + bit;
            if (x < size && pixels[x] == ICON_EYE)
                bits |= uint8_t(0x80 >> bit);
        }
        bytes->push_back(bits);
    }
}

// Whether every pixel of the eye, drawn in cells of cell pixels in the middle
// of a square of size pixels, lies within the safe circle.
bool eye_is_safe(int size, int cell)
{
    const double radius = SAFE_DIAMETER * size / 2, middle = size / 2.0;
    const int margin = (size - cell * ICON_CELLS) / 2;
    for (int y = 0; y < ICON_CELLS; ++y)
        for (int x = 0; x < ICON_CELLS; ++x)
            for (const int corner : {0, 1, 2, 3}) {
                const double dx = margin + (x + corner % 2) * cell - middle;
                const double dy = margin + (y + corner / 2) * cell - middle;
                if (icon_cell_is_eye(x, y) && dx * dx + dy * dy > radius * radius)
                    return false;
            }
    return true;
}

// The icon at size pixels; a maskable one has the largest cells that keep the
// eye in the safe circle.
std::vector<uint8_t> icon_pixels(int size, bool maskable)
{
    int cell = size / ICON_CELLS;
    while (maskable && cell > 1 && !eye_is_safe(size, cell))
        --cell;
    std::vector<uint8_t> pixels(size_t(size) * size);
    icon_draw(size, cell, pixels.data());
    return pixels;
}

// A PNG of SIZE x SIZE pixels and two colours, a bit a pixel, its rows in
// zlib's stored blocks: the icon is a few KB either way, and needs no
// compressor here.
std::vector<uint8_t> icon_png(int size, bool maskable)
{
    const std::vector<uint8_t> pixels = icon_pixels(size, maskable);
    std::vector<uint8_t> rows;
    for (int y = 0; y < size; ++y) {
        rows.push_back(0); // no filter
        put_bit_row(&rows, &pixels[size_t(y) * size], size, (size + 7) / 8);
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

// Windows' structures are little-endian.
void put_le(std::vector<uint8_t>* bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes->push_back(uint8_t(value >> (8 * i)));
}

// One image of a Windows icon: a bitmap of two colours, a bit a pixel, as
// every version of Windows reads it (a PNG inside an icon wants Vista or
// later), its rows bottom up and padded to 32 bits, then its mask, all 0:
// every pixel shown.
std::vector<uint8_t> icon_bitmap(int size)
{
    const std::vector<uint8_t> pixels = icon_pixels(size, false);
    const int row_bytes = (size + 31) / 32 * 4;
    const uint32_t image_bytes = uint32_t(2 * row_bytes * size);
    std::vector<uint8_t> bitmap;
    // BITMAPINFOHEADER: its size, the width, the height of image and mask,
    // planes, bits a pixel, no compression, the bytes, no resolution, colours.
    put_le(&bitmap, 40, 4);
    put_le(&bitmap, uint32_t(size), 4);
    put_le(&bitmap, uint32_t(2 * size), 4);
    put_le(&bitmap, 1, 2);
    put_le(&bitmap, 1, 2);
    put_le(&bitmap, 0, 4);
    put_le(&bitmap, image_bytes, 4);
    put_le(&bitmap, 0, 4);
    put_le(&bitmap, 0, 4);
    put_le(&bitmap, 2, 4);
    put_le(&bitmap, 0, 4); // all colours important
    for (const uint8_t index : {ICON_BACKGROUND, ICON_EYE})
        bitmap.insert(bitmap.end(), {screen_palette[index].b, screen_palette[index].g, screen_palette[index].r, 0});
    for (int y = size - 1; y >= 0; --y)
        put_bit_row(&bitmap, &pixels[size_t(y) * size], size, row_bytes);
    bitmap.resize(bitmap.size() + size_t(row_bytes) * size, 0);
    return bitmap;
}

// A Windows icon of the sizes given: its directory, then the images.
std::vector<uint8_t> icon_ico(const std::vector<int>& sizes)
{
    std::vector<uint8_t> ico;
    put_le(&ico, 0, 2);
    put_le(&ico, 1, 2); // an icon, not a cursor
    put_le(&ico, uint32_t(sizes.size()), 2);
    std::vector<uint8_t> images;
    uint32_t offset = uint32_t(6 + 16 * sizes.size());
    for (const int size : sizes) {
        const std::vector<uint8_t> bitmap = icon_bitmap(size);
        ico.insert(ico.end(), {uint8_t(size % 256), uint8_t(size % 256), 2, 0}); // sides, colours
        put_le(&ico, 1, 2);                                                       // planes
        put_le(&ico, 1, 2);                                                       // bits a pixel
        put_le(&ico, uint32_t(bitmap.size()), 4);
        put_le(&ico, offset, 4);
        offset += uint32_t(bitmap.size());
        images.insert(images.end(), bitmap.begin(), bitmap.end());
    }
    ico.insert(ico.end(), images.begin(), images.end());
    return ico;
}

// A size in pixels: at least one a cell, at most largest.
int parse_size(const char* text, int largest)
{
    char* end = nullptr;
    const long size = std::strtol(text, &end, 10);
    return *text && !*end && size >= ICON_CELLS && size <= largest ? int(size) : 0;
}

// An icon's sizes, given as SIZE,SIZE...: none where one is wrong.
std::vector<int> parse_ico_sizes(const char* text)
{
    std::vector<int> sizes;
    char size[8];
    for (const char* at = text;; ++at) {
        const size_t length = std::strcspn(at, ",");
        if (length >= sizeof size || sizes.size() == MAX_ICO_IMAGES)
            return {};
        std::memcpy(size, at, length);
        size[length] = '\0';
        const int parsed = parse_size(size, MAX_ICO_SIZE);
        if (!parsed)
            return {};
        sizes.push_back(parsed);
        at += length;
        if (!*at)
            return sizes;
    }
}

bool is_ico(const char* name)
{
    const size_t length = std::strlen(name);
    return length >= 4 && std::strcmp(name + length - 4, ".ico") == 0;
}

// The file NAME's bytes for SIZE, the argument after it; none where they are
// wrong (a Windows icon is never maskable).
std::vector<uint8_t> icon_file(const char* name, const char* size, bool maskable)
{
    if (is_ico(name)) {
        const std::vector<int> sizes = parse_ico_sizes(size);
        return sizes.empty() || maskable ? std::vector<uint8_t>() : icon_ico(sizes);
    }
    const int parsed = parse_size(size, MAX_PNG_SIZE);
    return parsed ? icon_png(parsed, maskable) : std::vector<uint8_t>();
}

} // namespace

int main(int argc, char** argv)
{
    // Each file named, and its bytes.
    std::vector<std::pair<const char*, std::vector<uint8_t>>> files;
    int valid = argc >= 2;
    for (int i = 2; valid && i < argc; i += 2) {
        const bool maskable = std::strcmp(argv[i], "--maskable") == 0;
        i += maskable;
        valid = i + 1 < argc;
        if (valid) {
            files.emplace_back(argv[i], icon_file(argv[i], argv[i + 1], maskable));
            valid = !files.back().second.empty();
        }
    }
    if (!valid) {
        std::fprintf(stderr, "usage: pelk_icon ICON.svg [[--maskable] ICON.png SIZE | ICON.ico SIZE,SIZE...]...\n"
                             "(SIZE: %d to %d pixels, to %d in an icon of at most %d sizes)\n",
                     ICON_CELLS, MAX_PNG_SIZE, MAX_ICO_SIZE, MAX_ICO_IMAGES);
        return 1;
    }
    FILE* svg = std::fopen(argv[1], "w");
    if (svg)
        write_svg(svg);
    if (!svg || std::fclose(svg) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    for (const auto& [name, bytes] : files) {
        FILE* file = std::fopen(name, "wb");
        const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (!file || std::fclose(file) != 0 || !written) {
            std::perror(name);
            return 1;
        }
    }
    return 0;
}
