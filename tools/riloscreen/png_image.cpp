/*
 * Draws a text screen into a 24-bit pixel buffer and writes that buffer out as a PNG through
 * libpng. Each cell's character picks a glyph and its attribute picks two palette colours. The
 * whole picture is built in memory before the file is opened, so the libpng part only hands over
 * finished rows.
 */
#include "tools/riloscreen/png_image.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace riloscreen {

const Rgb kVgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

bool WritePng(const ScreenImage& image, const Font& font, const std::string& path, std::string& error) {
    constexpr int kWidth = kColumns * kGlyphWidth, kHeight = kRows * kGlyphHeight;
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const uint8_t ch = image[(row * kColumns + column) * 2];
            const uint8_t attr = image[(row * kColumns + column) * 2 + 1];
            // Bits 0-3 are the foreground and bits 4-6 the background; bit 7, blink, is masked
            // off. 1Eh gives entry 14 on entry 1.
            const Rgb fg = kVgaPalette[attr & 0x0F];
            const Rgb bg = kVgaPalette[(attr >> 4) & 0x07];
            for (int y = 0; y < kGlyphHeight; ++y) {
                const uint8_t bits = font.glyphs[ch][y];
                // Row 1, column 2, y 3 starts at ((16 + 3) * 640 + 16) * 3 = byte 36528.
                uint8_t* p =
                    &pixels[((static_cast<size_t>(row) * kGlyphHeight + y) * kWidth + column * kGlyphWidth) * 3];
                for (int x = 0; x < kGlyphWidth; ++x, p += 3) {
                    // Bit 7 is the glyph's leftmost pixel.
                    const Rgb c = (bits & (0x80 >> x)) ? fg : bg;
                    p[0] = c.r;
                    p[1] = c.g;
                    p[2] = c.b;
                }
            }
        }
    }

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back here, so failures of the calls below share this
    // cleanup. png, info and f are set before setjmp and not changed until the writing is done, so
    // they still hold after the jump.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "cannot write " + path + " as PNG";
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) png_write_row(png, &pixels[static_cast<size_t>(y) * kWidth * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show here.
    if (std::fclose(f) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace riloscreen
