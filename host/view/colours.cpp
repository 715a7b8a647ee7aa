#include "host/view/colours.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

constexpr std::array<Rgb, 16> kVga = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int Distance(Rgb a, Rgb b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

CellLook AttributeLook(ColourSet set, uint8_t attribute, int colourPairs, bool brightBackgrounds) {
    CellLook look;
    look.blink = (attribute & 0x80) && !(brightBackgrounds && set != ColourSet::Mono);
    if (set == ColourSet::Mono) {
        const MonoLook mono = MdaLook(attribute);
        look = {.bold = mono.bright,
                .blink = mono.blink,
                .reverse = mono.reverse,
                .underline = mono.underline,
                .blank = mono.invisible};
        return look;
    }
    const int fg = attribute & 15, bg = (attribute >> 4) & 7;
    if (set == ColourSet::None) {  // light on dark as the terminal's own, the rest reversed
        look.reverse = bg > (fg & 7);
        look.bold = fg & 8;
        return look;
    }
    const bool eight = PairForegrounds(set) == 8;
    look.bold = eight && (fg & 8);
    const int shownFg = eight ? (fg & 7) : fg;
    look.pair = PairOf(set, shownFg, bg);
    // A bright background where the terminal has the pairs for it; else its dark half.
    const int brightPair = ColourPair(shownFg, bg | 8);
    if (brightBackgrounds && (attribute & 0x80) && brightPair < colourPairs) look.pair = brightPair;
    if (look.pair >= colourPairs) look.pair = 0;  // too few pairs: the terminal's own colours
    return look;
}

int PairOf(ColourSet set, int fg, int bg) {
    if (set != ColourSet::Ansi8) return ColourPair(fg, bg);
    // Eight colours come with 64 pairs, pair 0 among them: it takes white on black, the most
    // common, and grey on grey takes the number white on black leaves.
    if (fg == 7 && bg == 0) return 0;
    if (fg == 7 && bg == 7) return ColourPair(7, 0);
    return ColourPair(fg, bg);
}

int PairForegrounds(ColourSet set) { return set == ColourSet::Ansi8 ? 8 : 16; }

int TerminalColour(ColourSet set, int pc) {
    switch (set) {
    case ColourSet::Direct: {
        const Rgb c = VgaColour(pc);
        return (c.r << 16) | (c.g << 8) | c.b;
    }
    case ColourSet::Redefined: return kPaletteFirst + pc;
    case ColourSet::Xterm256: return Nearest256(VgaColour(pc));
    case ColourSet::Ansi16: return AnsiColour(pc);
    default: return AnsiColour(pc) & 7;
    }
}

Rgb VgaColour(int pc) { return kVga[pc & 15]; }

int AnsiColour(int pc) {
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
    int best = 16 + 36 * r + 6 * g + b;
    int bestDistance = Distance(colour, cube);
    for (int i = 0; i < 24; ++i) {  // the grey ramp, 8 to 238
        const auto v = static_cast<uint8_t>(8 + 10 * i);
        const int d = Distance(colour, {v, v, v});
        if (d < bestDistance) best = 232 + i, bestDistance = d;
    }
    return best;
}

std::string PaletteQuery() {
    std::string query;
    for (int i = kPaletteFirst; i < kPaletteFirst + kPaletteCount; ++i)
        query += "\033]4;" + std::to_string(i) + ";?\033\\";
    return query + "\033[c";
}

std::map<int, std::string> PaletteAnswers(std::string_view bytes) {
    std::map<int, std::string> answers;
    constexpr std::string_view kStart = "\033]4;";
    for (size_t at = bytes.find(kStart); at != std::string_view::npos; at = bytes.find(kStart, at + 1)) {
        const size_t number = at + kStart.size();
        const size_t semicolon = bytes.find(';', number);
        if (semicolon == std::string_view::npos) break;
        size_t end = semicolon + 1;
        while (end < bytes.size() && bytes[end] != '\a' && bytes[end] != '\033') ++end;
        if (end == bytes.size()) break;  // cut off: not an answer yet
        const std::string_view digits = bytes.substr(number, semicolon - number);
        const std::string_view colour = bytes.substr(semicolon + 1, end - semicolon - 1);
        if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string_view::npos ||
            colour.empty() || colour == "?")
            continue;
        answers[std::stoi(std::string(digits))] = std::string(colour);
    }
    return answers;
}

bool HasAttributesAnswer(std::string_view bytes) {
    for (size_t at = bytes.find("\033[?"); at != std::string_view::npos; at = bytes.find("\033[?", at + 1)) {
        size_t i = at + 3;
        while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
        if (i < bytes.size() && bytes[i] == 'c') return true;
    }
    return false;
}

std::string PaletteSetting(int index, std::string_view colour) {
    return "\033]4;" + std::to_string(index) + ";" + std::string(colour) + "\033\\";
}

std::string RgbText(Rgb colour) {
    char text[16];
    std::snprintf(text, sizeof text, "rgb:%02x/%02x/%02x", colour.r, colour.g, colour.b);
    return text;
}

MonoLook MdaLook(uint8_t attribute) {
    const int foreground = attribute & 0x07, background = (attribute >> 4) & 0x07;
    MonoLook look;
    look.blink = (attribute & 0x80) != 0;
    if (foreground == 0 && background == 0) {
        look.invisible = true;
        return look;
    }
    look.bright = (attribute & 0x08) != 0;
    if (foreground == 0 && background == 7)
        look.reverse = true;
    else if (foreground == 1 && background == 0)
        look.underline = true;
    return look;
}

}  // namespace host
