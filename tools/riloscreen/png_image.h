// A screen image as a picture: 8x16 glyphs in the VGA text palette, 640 x 400 pixels.
#pragma once
#include <string>

#include "tools/riloscreen/font.h"
#include "tools/riloscreen/screen_image.h"

namespace riloscreen {

struct Rgb {
    uint8_t r, g, b;
};
// The sixteen colours as the VGA shows them in text mode.
extern const Rgb kVgaPalette[16];

// Writes `image` to `path` as PNG; false with `error` set on failure. Blinking cells show lit.
bool WritePng(const ScreenImage& image, const Font& font, const std::string& path, std::string& error);

}  // namespace riloscreen
