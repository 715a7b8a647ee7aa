#include "tools/riloscreen/terminal_view.h"

#include "host/cp437.h"
#include "host/present_colours.h"

namespace riloscreen {
namespace {

// SGR parameters for a PC colour; `base` 30 for the foreground, 40 for the background.
void AppendColour(std::string& out, int base, int pc, host::ColourDepth depth) {
    const host::Rgb c = host::VgaColour(pc);
    const int ansi = host::AnsiColour(pc);
    switch (depth) {
    case host::ColourDepth::Direct:
        out += ";" + std::to_string(base + 8) + ";2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" +
               std::to_string(c.b);
        break;
    case host::ColourDepth::Colours256:
        out += ";" + std::to_string(base + 8) + ";5;" + std::to_string(host::Nearest256(c));
        break;
    case host::ColourDepth::Colours16: out += ";" + std::to_string((ansi & 8 ? base + 60 : base) + (ansi & 7)); break;
    case host::ColourDepth::Colours8:
        if (base == 30 && (ansi & 8)) out += ";1";
        out += ";" + std::to_string(base + (ansi & 7));
        break;
    case host::ColourDepth::None: break;
    }
}

}  // namespace

std::string TerminalView(const ScreenImage& image, host::ColourDepth depth) {
    std::string out;
    for (int row = 0; row < kRows; ++row) {
        int last = -1;
        for (int column = 0; column < kColumns; ++column) {
            const uint8_t ch = image[(row * kColumns + column) * 2];
            const uint8_t attr = image[(row * kColumns + column) * 2 + 1];
            if (attr != last) {
                out += "\x1b[0";
                if (attr & 0x80) out += ";5";
                if (depth == host::ColourDepth::None) {
                    if (attr & 0x08) out += ";1";
                    if (((attr >> 4) & 7) > (attr & 7)) out += ";7";
                }
                AppendColour(out, 30, attr & 0x0F, depth);
                AppendColour(out, 40, (attr >> 4) & 0x07, depth);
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
