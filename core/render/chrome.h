// The screen chrome: everything on the logical screen but the decoded pixels.
#pragma once
#include <cstdint>

// Colours of the chrome.
constexpr uint8_t BAND_EVEN = 184;
constexpr uint8_t BAND_ODD = 112;
constexpr uint8_t DIM_GREY = 24;
constexpr uint8_t ELLIPSIS_GREY = 25;
constexpr uint8_t RULER_GREY = 26;
constexpr uint8_t OFFSET_GREY = 27;
constexpr uint8_t STATUS_GREY = 28;
constexpr uint8_t HIGHLIGHT = 92;

void draw_title_corner();
void draw_ruler();
// One band per band_height rows from y 8: the band's first file offset in hex.
void draw_address_column(uint32_t offset, uint32_t bytes_per_band, uint32_t band_height);
void draw_address_column_for_mode(uint32_t offset);
// Bands of 184 and 112 right of a picture narrower than the view area.
void draw_margin_stripes(uint32_t width, uint32_t band_height);
// Name and width of the current format of the current mode.
void draw_status();
void draw_file_name(const char* name);
// What the viewer loop never redraws, drawn once at start-up: the file name,
// the title corner and the ruler.
void draw_fixed_chrome(const char* name);
