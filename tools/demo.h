// The demo file: pictures drawn in memory and stored, each in one of Pelk's
// formats, at offsets that the plain Down key reaches from the start view.
#pragma once
#include <cstdint>
#include <vector>

// Every section starts on a multiple of this: one Down press in the start
// view ("[raw:byte]" at width 256), and a whole number of rows in every
// format at its starting width.
constexpr uint32_t DEMO_ALIGN = 0x800;

struct DemoPicture {
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> pixels; // colour indices, row after row
};

struct DemoSection {
    uint32_t offset;
    bool tile;            // tile mode, else raw mode
    uint32_t format;      // index into tile_formats or raw_formats
    const char* subject;  // what the picture shows, for the README table
    DemoPicture picture;  // as wide as the format's starting width
};

std::vector<DemoSection> demo_sections();
// The whole file: every section encoded at its offset, zeros in between.
std::vector<uint8_t> demo_file(const std::vector<DemoSection>& sections);
