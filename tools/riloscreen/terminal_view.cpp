#include "tools/riloscreen/terminal_view.h"

#include "host/cp437.h"
#include "tools/riloscreen/png_image.h"

namespace riloscreen {
namespace {

void AppendColour(std::string& out, int sgr, const Rgb& c) {
    out += ";" + std::to_string(sgr) + ";2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" +
           std::to_string(c.b);
}

}  // namespace

std::string TerminalView(const ScreenImage& image) {
    std::string out;
    for (int row = 0; row < 25; ++row) {
        int last = -1;
        for (int column = 0; column < 80; ++column) {
            const uint8_t ch = image[(row * 80 + column) * 2];
            const uint8_t attr = image[(row * 80 + column) * 2 + 1];
            if (attr != last) {
                out += "\x1b[0";
                if (attr & 0x80) out += ";5";
                AppendColour(out, 38, kVgaPalette[attr & 0x0F]);
                AppendColour(out, 48, kVgaPalette[(attr >> 4) & 0x07]);
                out += 'm';
                last = attr;
            }
            host::AppendUtf8(out, host::Cp437ToUnicode(ch));
        }
        out += "\x1b[0m\n";
    }
    return out;
}

}  // namespace riloscreen
