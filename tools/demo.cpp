/*
 * Draws sample pictures as arrays of colour indices and packs them into one byte buffer, each in a
 * raw or tile pixel format at a fixed offset. The picture functions paint on a Canvas, whose
 * shapes and text all end in its clipped put. demo_sections pairs each finished picture with its
 * offset, format index and description; demo_file then sizes the buffer and runs the matching
 * encoder for each section. The encoders only OR bits in, so they need zeroed output, and they
 * keep only the low bits a format has room for, so a picture must use colours that fit its depth.
 */
#include "tools/demo.h"

#include "core/render/draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Colour indices of Pelk's palette used below.
constexpr uint8_t BLACK = 0, BLUE = 1, GREEN = 2, CYAN = 3, RED = 4, MAGENTA = 5, BROWN = 6, LIGHT_GREY = 7,
                  DARK_GREY = 8, LIGHT_BLUE = 9, LIGHT_GREEN = 10, LIGHT_CYAN = 11, LIGHT_RED = 12, YELLOW = 14,
                  WHITE = 15;
constexpr uint8_t GREY_RAMP = 16;   // 16 greys, black to white
constexpr uint8_t HUE_RINGS = 32;   // 9 rings of 24 hues
// 32 + 24 * 2 + 12 = 92; it has to follow if HUE_RINGS or the ring size changes.
constexpr uint8_t PALE_YELLOW = 92; // ring 2, hue 12

struct Canvas {
    DemoPicture picture;

    // Clips to the picture, so shapes may run over an edge. The sign tests come before the casts,
    // which would turn a negative coordinate into a huge unsigned one.
    void put(int x, int y, uint8_t colour)
    {
        if (x >= 0 && y >= 0 && uint32_t(x) < picture.width && uint32_t(y) < picture.height)
            picture.pixels[size_t(y) * picture.width + size_t(x)] = colour;
    }
    void rect(int x, int y, int w, int h, uint8_t colour)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                put(i, j, colour);
    }
    // The border lies inside the w x h box.
    void frame(int x, int y, int w, int h, uint8_t colour)
    {
        rect(x, y, w, 1, colour);
        rect(x, y + h - 1, w, 1, colour);
        rect(x, y, 1, h, colour);
        rect(x + w - 1, y, 1, h, colour);
    }
    // Pixels whose centre lies within radius r_outer but not within r_inner.
    void ring(int cx, int cy, double r_inner, double r_outer, uint8_t colour)
    {
        // One more than the whole part of the radius, so the square holds every pixel that can
        // pass the distance test.
        const int reach = int(r_outer) + 1;
        for (int j = -reach; j <= reach; ++j)
            for (int i = -reach; i <= reach; ++i) {
                // The half makes (cx, cy) the corner shared by four pixels, so a disc of radius 10
                // covers columns cx - 10 to cx + 9, an even 20.
                const double d = std::hypot(i + 0.5, j + 0.5);
                // The outer bound is exclusive and the inner inclusive, so a ring that starts at a
                // disc's radius meets it without gap or overlap.
                if (d < r_outer && d >= r_inner)
                    put(cx + i, cy + j, colour);
            }
    }
    void disc(int cx, int cy, double r, uint8_t colour) { ring(cx, cy, 0, r, colour); }
    // Text in Pelk's own font, each font pixel as a scale x scale block.
    void text(int x, int y, const char* string, int scale, uint8_t colour)
    {
        for (; *string; ++string, x += 8 * scale) {
            // The cast stops a negative char from indexing before the font, and the mask keeps the
            // index within 0-127, eight bytes a glyph.
            const uint8_t* glyph = font_8x8 + 8 * (uint8_t(*string) & 0x7F);
            for (int r = 0; r < 8; ++r)
                for (int k = 0; k < 8; ++k)
                    if (glyph[r] & (0x80 >> k))
                        rect(x + k * scale, y + r * scale, scale, scale, colour);
        }
    }
    void shadowed_text(int x, int y, const char* string, int scale, uint8_t colour, uint8_t shadow)
    {
        // The shadow goes first, one font pixel down and right, so that the text covers it where
        // they overlap.
        text(x + scale, y + scale, string, scale, shadow);
        text(x, y, string, scale, colour);
    }
};

Canvas canvas(uint32_t width, uint32_t height, uint8_t background)
{
    return {{width, height, std::vector<uint8_t>(size_t(width) * height, background)}};
}

// Hue 0-23 of the palette's rings for the direction (dx, dy), blue at the top.
uint8_t hue_of(double dx, double dy)
{
    // Passing dx first and -dy second puts zero at the top and turns clockwise, as y grows
    // downwards: (1, 0), to the right, gives 0.25 and so hue 6.
    const double turn = std::atan2(dx, -dy) / (2 * std::numbers::pi);
    // Rounding centres each hue on its direction. Just left of the top, 0.99 * 24 rounds to 24,
    // which the remainder brings back to hue 0.
    return uint8_t(int(std::lround((turn < 0 ? turn + 1 : turn) * 24)) % 24);
}

// The start view: the whole palette, as bytes are colour indices.
DemoPicture palette_picture()
{
    Canvas c = canvas(256, 184, GREY_RAMP);
    for (int y = 0; y < 184; ++y)
        for (int x = 0; x < 256; ++x)
            if ((x / 8 + y / 8) % 2)
                c.put(x, y, GREY_RAMP + 1);
    // A colour wheel: saturated rim, paler rings towards a white centre.
    const int cx = 72, cy = 76;
    for (int j = -64; j < 64; ++j)
        for (int i = -64; i < 64; ++i) {
            const double d = std::hypot(i + 0.5, j + 0.5);
            if (d >= 64)
                continue;
            // Ring 0 is the rim from 45 to 64 and -1 stands for the white hub. At i = 50, j = 0
            // the distance is about 50.5 and the hue 6, which gives index 32 + 0 + 6 = 38.
            const int ring = d < 8 ? -1 : d < 26 ? 2 : d < 45 ? 1 : 0;
            c.put(cx + i, cy + j, ring < 0 ? WHITE : uint8_t(HUE_RINGS + 24 * ring + hue_of(i + 0.5, j + 0.5)));
        }
    c.ring(cx, cy, 64, 66, BLACK);
    c.shadowed_text(24, 150, "PELK", 3, PALE_YELLOW, BROWN);

    c.text(152, 2, "GREYS", 1, WHITE);
    for (int i = 0; i < 16; ++i)
        c.rect(152 + 6 * i, 12, 6, 22, uint8_t(GREY_RAMP + i));
    c.text(152, 40, "COLOURS", 1, WHITE);
    for (int i = 0; i < 16; ++i)
        c.rect(152 + 6 * i, 50, 6, 22, uint8_t(i));
    c.text(152, 78, "HUES", 1, WHITE);
    for (int ring = 0; ring < 9; ++ring)
        for (int hue = 0; hue < 24; ++hue)
            c.rect(152 + 4 * hue, 88 + 7 * ring, 4, 7, uint8_t(HUE_RINGS + 24 * ring + hue));
    // The hue table is 24 * 4 = 96 by 9 * 7 = 63 pixels at (152, 88), so this frame surrounds it
    // by one pixel on each side.
    c.frame(151, 87, 98, 65, BLACK);
    c.text(152, 158, "RAW:BYTE", 1, WHITE);
    c.text(152, 170, "256 WIDE", 1, GREY_RAMP + 10);
    return c.picture;
}

DemoPicture one_bit_picture()
{
    // Only indices 0 and 1 appear here, because the 1bpp encoder keeps just the lowest bit; an
    // even colour would come out as 0.
    Canvas c = canvas(256, 128, BLACK);
    c.frame(0, 0, 256, 128, BLUE);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x / 8 + y / 8) % 2 == 0)
                c.put(8 + x, 8 + y, BLUE);
    for (int r = 6; r <= 30; r += 6)
        c.ring(112, 40, r - 2, r, BLUE);
    for (int y = 10; y < 70; ++y)
        for (int x = 152; x < 248; ++x)
            if ((x + y) % 6 < 2)
                c.put(x, y, BLUE);
    c.text(8, 82, "1BPP HI", 2, BLUE);
    c.text(8, 106, "EIGHT PIXELS A BYTE", 1, BLUE);
    return c.picture;
}

DemoPicture two_bit_picture()
{
    // The stripes cycle through 1, 2 and 3 and the rest is 0, so two bits hold each pixel. At x =
    // 20, y = 4 the stripe is 24 / 8 % 3 = 0, colour 1.
    Canvas c = canvas(256, 64, BLACK);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            c.put(x, y, uint8_t(1 + (x + y) / 8 % 3));
    c.rect(40, 12, 176, 40, BLACK);
    c.text(72, 16, "2BPP HI", 2, CYAN);
    c.text(80, 38, "4 COLOURS", 1, GREEN);
    return c.picture;
}

DemoPicture four_bit_picture()
{
    Canvas c = canvas(256, 64, BLACK);
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        c.rect(16 * i, 0, 16, 28, uint8_t(i));
        const char digit[2] = {digits[i], 0};
        // White on the bars too dark for a black digit, black on the others.
        c.text(16 * i + 4, 10, digit, 1, i == 0 || i == BLUE || i == DARK_GREY ? WHITE : BLACK);
    }
    c.shadowed_text(8, 36, "4BPP HI", 2, YELLOW, RED);
    const uint8_t balls[] = {LIGHT_RED, YELLOW, LIGHT_GREEN, LIGHT_CYAN, LIGHT_BLUE};
    for (int i = 0; i < 5; ++i)
        c.disc(148 + 22 * i, 46, 10, balls[i]);
    return c.picture;
}

// The font itself, one glyph per tile: how text looks in a ROM.
DemoPicture font_tiles_picture()
{
    Canvas c = canvas(256, 64, BLACK);
    // One entry more than a row's 32 glyphs; the last stays 0 and ends the string for text.
    char glyphs[33] = {};
    for (int row = 0; row < 4; ++row) {
        // Code 0 would end the string before anything was drawn, so a space takes its place. The
        // four rows cover codes 0-127, each at a multiple of 8 so that it fills exactly one tile.
        for (int k = 0; k < 32; ++k)
            glyphs[k] = char(row == 0 && k == 0 ? ' ' : 32 * row + k);
        c.text(0, 8 * row, glyphs, 1, BLUE);
    }
    c.text(16, 40, "8X8 TILES, 1BPP", 2, BLUE);
    return c.picture;
}

DemoPicture snes_two_bit_picture()
{
    Canvas c = canvas(128, 64, BLACK);
    c.disc(32, 32, 28, BLUE);
    c.disc(32, 32, 26, CYAN);
    c.ring(32, 34, 14, 17, BLACK);
    // Repaints rows 16-34 in the face colour, so it must follow the ring and precede the eyes,
    // which lie in those rows.
    c.rect(12, 16, 40, 19, CYAN); // only the lower half of the ring smiles
    c.disc(23, 24, 4, BLACK);
    c.disc(41, 24, 4, BLACK);
    c.text(68, 8, "SNES", 2, GREEN);
    c.text(68, 32, "2BPP", 2, CYAN);
    return c.picture;
}

DemoPicture nes_picture()
{
    Canvas c = canvas(128, 64, BLACK);
    const char heart[2] = {3, 0};
    c.text(0, 4, heart, 3, BLUE);
    c.text(20, 20, heart, 3, GREEN);
    c.text(40, 36, heart, 3, CYAN);
    c.text(72, 8, "NES", 2, CYAN);
    c.text(68, 32, "2BPP", 2, GREEN);
    return c.picture;
}

DemoPicture snes_four_bit_picture()
{
    Canvas c = canvas(128, 64, BLACK);
    const uint8_t target[] = {LIGHT_RED, RED, BROWN, YELLOW, LIGHT_GREEN, GREEN, LIGHT_CYAN, CYAN, LIGHT_BLUE, BLUE, MAGENTA, WHITE, LIGHT_GREY, DARK_GREY, WHITE};
    // Each disc is 2 smaller in radius than the one before and covers its middle, leaving bands 2
    // pixels wide; the last has radius 2.
    for (int i = 0; i < 15; ++i)
        c.disc(32, 32, 30 - 2 * i, target[i]);
    c.shadowed_text(68, 8, "SNES", 2, WHITE, DARK_GREY);
    c.shadowed_text(68, 32, "4BPP", 2, YELLOW, BROWN);
    return c.picture;
}

// A landscape in the 16 text-mode colours.
DemoPicture genesis_picture()
{
    // Painted from back to front: sky, stars, sun, mountains, hills, water, title. Later shapes
    // hide the parts of earlier ones they cover, such as the feet of the mountains.
    Canvas c = canvas(256, 128, BLUE);
    for (int y = 40; y < 88; ++y)
        for (int x = 0; x < 256; ++x)
            if (y >= 64 || (x + y) % 2)
                c.put(x, y, LIGHT_BLUE);
    const int stars[][2] = {{20, 30}, {44, 6}, {90, 22}, {120, 4}, {150, 30}, {236, 10}, {250, 36}, {8, 12}};
    for (const auto& star : stars)
        c.put(star[0], star[1], WHITE);
    c.disc(204, 40, 20, YELLOW);
    c.ring(204, 40, 20, 23, LIGHT_RED);
    // Mountains: (peak x, peak y), snow above the tree line.
    const int peaks[][2] = {{48, 36}, {112, 28}, {172, 50}};
    // Each row down is one pixel wider on both sides. The first ten rows are snow; below them the
    // left flank is light and the right dark.
    for (const auto& peak : peaks)
        for (int y = peak[1]; y < 96; ++y)
            for (int x = peak[0] - (y - peak[1]); x <= peak[0] + (y - peak[1]); ++x)
                c.put(x, y, y < peak[1] + 10 ? WHITE : x < peak[0] ? LIGHT_GREY : DARK_GREY);
    for (int x = 0; x < 256; ++x) {
        // Stays within 84-92, above the mountains' last row, 95, so the hills hide their feet. The
        // column height 104 - top then reaches exactly to the water.
        const int top = 88 + int(std::lround(4 * std::sin(x / 14.0)));
        c.rect(x, top, 1, 104 - top, x % 7 ? GREEN : LIGHT_GREEN);
    }
    c.rect(0, 104, 256, 24, CYAN);
    for (int y = 108; y < 128; y += 5)
        for (int x = (y * 7) % 24; x < 256; x += 24)
            c.rect(x, y, 10, 1, LIGHT_CYAN);
    c.shadowed_text(8, 6, "GENESIS 4BPP", 2, WHITE, BLACK);
    return c.picture;
}

// Bits per pixel and order of each raw format, in table order.
struct RawLayout {
    uint32_t bits;
    // True puts the leftmost pixel in a byte's highest bits, false in its lowest.
    bool high_first;
};
constexpr RawLayout raw_layouts[] = {{1, true}, {2, true}, {2, false}, {4, true}, {4, false}, {8, true}};

// Packs the pixels as one run without regard to rows, so a row starts on a fresh byte only if the
// width is a multiple of the pixels per byte. The output must be zeroed beforehand.
void encode_raw(const DemoPicture& picture, uint32_t format, uint8_t* out)
{
    const RawLayout layout = raw_layouts[format];
    const uint32_t per_byte = 8 / layout.bits;
    const uint32_t mask = (1u << layout.bits) - 1;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t k = uint32_t(i % per_byte);
        // For the second pixel of a 2bpp byte, k = 1, this is 8 - 2 * 2 = 4 high first and 2 low
        // first.
        const uint32_t shift = layout.high_first ? 8 - layout.bits * (k + 1) : layout.bits * k;
        out[i / per_byte] = uint8_t(out[i / per_byte] | (picture.pixels[i] & mask) << shift);
    }
}

// Bytes of each tile format, in table order. A planar tile keeps row r of
// plane j at stride * r + planes[j]; the others pack whole rows of pixels.
struct TileLayout {
    uint32_t bytes;
    // Bytes from one row of a plane to the next; 2 where planes are interleaved in pairs.
    uint32_t stride;
    uint32_t plane_count; // 0: packed, bytes / 8 bytes a row
    uint32_t planes[8];
};
// In 4bpp SNES, row 3 of plane 2 is at byte 2 * 3 + 16 = 22.
constexpr TileLayout tile_layouts[] = {
    {8, 1, 1, {0}},           {16, 2, 2, {0, 1}},
    {16, 1, 2, {0, 8}},       {32, 2, 4, {0, 1, 16, 17}},
    {32, 0, 0, {}},           {64, 0, 0, {}},
    {64, 2, 8, {0, 1, 16, 17, 32, 33, 48, 49}},
};

void encode_tile(const uint8_t pixels[64], const TileLayout& layout, uint8_t* out)
{
    if (layout.plane_count == 0) {
        // Rows follow each other: Genesis as raw 4bpp hi, byte tiles as raw bytes.
        const DemoPicture tile{8, 8, std::vector<uint8_t>(pixels, pixels + 64)};
        // Raw table indices: 3 is 4bpp high first, 5 is one byte a pixel. Reordering raw_layouts
        // would break this choice.
        encode_raw(tile, layout.bytes == 32 ? 3 : 5, out);
        return;
    }
    // Spreads each pixel's bits over the planes, leftmost pixel in bit 7. Colour 10 at the top
    // left of a 4bpp SNES tile sets 0x80 in bytes 1 and 17, planes 1 and 3.
    for (uint32_t r = 0; r < 8; ++r)
        for (uint32_t k = 0; k < 8; ++k)
            for (uint32_t j = 0; j < layout.plane_count; ++j)
                if (pixels[8 * r + k] >> j & 1)
                    out[layout.stride * r + layout.planes[j]] |= uint8_t(0x80 >> k);
}

void encode_tiles(const DemoPicture& picture, uint32_t format, uint8_t* out)
{
    const TileLayout& layout = tile_layouts[format];
    uint8_t tile[64];
    // Whole tiles only, left to right and then down; columns or rows beyond a multiple of 8 are
    // left out.
    for (uint32_t ty = 0; ty < picture.height / 8; ++ty)
        for (uint32_t tx = 0; tx < picture.width / 8; ++tx) {
            for (uint32_t r = 0; r < 8; ++r)
                std::memcpy(tile + 8 * r, &picture.pixels[size_t(8 * ty + r) * picture.width + 8 * tx], 8);
            encode_tile(tile, layout, out);
            out += layout.bytes;
        }
}

// Has to agree with what the encoders write, since demo_file sizes its buffer by it. A 256 x 128
// picture takes 32768 / 8 = 4096 bytes in 1bpp.
uint32_t encoded_size(const DemoSection& section)
{
    const size_t pixels = section.picture.pixels.size();
    if (section.tile)
        return uint32_t(pixels / 64 * tile_layouts[section.format].bytes);
    return uint32_t(pixels * raw_layouts[section.format].bits / 8);
}

} // namespace

// The sections lie end to end: the palette's 256 * 184 bytes are 0xB800, where the next begins,
// and the last ends at 0x16000. A change to a picture's size or format moves its end, so the
// offsets after it must be checked.
std::vector<DemoSection> demo_sections()
{
    // Table indices: raw 0 1bpp hi, 1 2bpp hi, 3 4bpp hi, 5 byte; tile 0 1bpp,
    // 1 2bpp SNES, 2 2bpp NES, 3 4bpp SNES, 4 4bpp Genesis.
    std::vector<DemoSection> sections = {
        {0x00000, false, 5, "the palette: colour wheel, greys, colours, hues", palette_picture()},
        {0x0B800, false, 0, "checkerboard, rings, hatching, text", one_bit_picture()},
        {0x0C800, false, 1, "diagonal stripes, text", two_bit_picture()},
        {0x0D800, false, 3, "16 colour bars, balls, text", four_bit_picture()},
        {0x0F800, true, 0, "Pelk's font, one glyph a tile", font_tiles_picture()},
        {0x10000, true, 1, "smiley, text", snes_two_bit_picture()},
        {0x10800, true, 2, "hearts, text", nes_picture()},
        {0x11000, true, 3, "target of 15 rings, text", snes_four_bit_picture()},
        {0x12000, true, 4, "landscape with sun and mountains", genesis_picture()},
    };
    return sections;
}

std::vector<uint8_t> demo_file(const std::vector<DemoSection>& sections)
{
    // The furthest end of any section, so their order in the list does not matter. An empty list
    // gives an empty file.
    uint32_t size = 0;
    for (const DemoSection& section : sections)
        size = std::max(size, section.offset + encoded_size(section));
    // Rounded up to a multiple of DEMO_ALIGN. The zero fill serves as the padding and as the blank
    // ground the encoders need.
    std::vector<uint8_t> file((size + DEMO_ALIGN - 1) / DEMO_ALIGN * DEMO_ALIGN, 0);
    for (const DemoSection& section : sections) {
        uint8_t* out = file.data() + section.offset;
        if (section.tile)
            encode_tiles(section.picture, section.format, out);
        else
            encode_raw(section.picture, section.format, out);
    }
    return file;
}
