/*
 * Turns the PC's sixteen colours into RGB values and ANSI numbers, and an RGB value into its
 * nearest index among 256.
 */
#include "host/present_colours.h"

#include <array>
#include <cstdlib>

namespace host {
namespace {

constexpr std::array<Rgb, 16> kVga = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int Distance(Rgb a, Rgb b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

Rgb VgaColour(int pc) { return kVga[pc & 15]; }

int AnsiColour(int pc) {
    // Bits 0 and 2 change places while green and the bright bit stay: 1 becomes 4, 6 becomes 3, 12
    // becomes 9.
    const int rgb = ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
    return rgb | (pc & 8);
}

int Nearest256(Rgb colour) {
    auto level = [](uint8_t v) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
        return best;
    };
    const int r = level(colour.r), g = level(colour.g), b = level(colour.b);
    const Rgb cube{static_cast<uint8_t>(kCubeLevels[r]), static_cast<uint8_t>(kCubeLevels[g]),
                   static_cast<uint8_t>(kCubeLevels[b])};
    // The cube starts at index 16. For AA0000, red 170 is nearest to 175, level 3, so the index is
    // 16 + 108 = 124.
    int best = 16 + 36 * r + 6 * g + b;
    int bestDistance = Distance(colour, cube);
    for (int i = 0; i < 24; ++i) {  // the grey ramp, 8 to 238
        const auto v = static_cast<uint8_t>(8 + 10 * i);
        const int d = Distance(colour, {v, v, v});
        // A tie keeps the cube's colour. For 555555 the cube's 95 is 300 away and grey 88 only 27,
        // so the answer is 232 + 8 = 240.
        if (d < bestDistance) best = 232 + i, bestDistance = d;
    }
    return best;
}

}  // namespace host
