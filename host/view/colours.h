// The PC's sixteen colours and their nearest equals in the colour sets terminals offer.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace host {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The VGA's text-mode colours, 0 black to 15 white (6 is brown, not dark yellow).
Rgb VgaColour(int pc);
// The ANSI colour number of PC colour `pc` (the PC counts blue, green, red; ANSI red, green, blue).
int AnsiColour(int pc);
// The nearest colour of xterm's 256: the 6x6x6 cube or the grey ramp.
int Nearest256(Rgb colour);

// How a monochrome adapter (MDA) shows an attribute byte: no colours, five looks.
struct MonoLook {
    bool underline = false;  // foreground 1 on background 0
    bool bright = false;  // bit 3, the intensity
    bool reverse = false;  // foreground 0 on background 7
    bool invisible = false;  // foreground 0 on background 0: a blank, whatever the character
    bool blink = false;  // bit 7
    bool operator==(const MonoLook&) const = default;
};
MonoLook MdaLook(uint8_t attribute);

// How the PC's attribute bytes are shown, chosen once from what the user's terminal can do:
// a monochrome adapter's looks, no colours, 8 (the bright half as bold), 16, xterm's 256, our
// palette entries loaded with the VGA's colours, or direct colour.
enum class ColourSet { None, Mono, Ansi8, Ansi16, Xterm256, Redefined, Direct };

// One attribute byte's look in the user's terminal, in the terminal's own words.
struct CellLook {
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
    bool blank = false;  // drawn as a blank whatever the character (the MDA's invisible)
    int pair = 0;  // the colour pair of its foreground and background; 0 the terminal's own colours
    bool operator==(const CellLook&) const = default;
};
// The look of `attribute` in `set` on a terminal with `colourPairs` pairs. With
// `brightBackgrounds` (the adapter's blink turned off, iCE colours), bit 7 is the background's
// bright half, not blink.
CellLook AttributeLook(ColourSet set, uint8_t attribute, int colourPairs, bool brightBackgrounds = false);
// The pair that shows PC foreground `fg` on background `bg`: one per combination, from 1; the
// bright backgrounds (8-15) after the dark ones, so a terminal short of pairs still has those.
constexpr int ColourPair(int fg, int bg) { return bg < 8 ? 1 + fg * 8 + bg : 1 + 16 * 8 + fg * 8 + (bg - 8); }
// The pair a set shows `fg` on `bg` with: ColourPair, but where a terminal has 8 colours and 64
// pairs, pair 0 (the terminal's default colours, set to white on black) is one of them.
int PairOf(ColourSet set, int fg, int bg);
// The foregrounds a set gives pairs to: eight where the bright half is bold, else sixteen.
int PairForegrounds(ColourSet set);
// PC colour `pc` as the colour number the set's pairs are made of.
int TerminalColour(ColourSet set, int pc);

// The palette entries the presenter loads the VGA's colours into, where the terminal lets it
// and tells what they held before, so that exactly those are given back.
constexpr int kPaletteFirst = 16;
constexpr int kPaletteCount = 16;
// The terminal's questions for those entries (OSC 4 queries), then a Device Attributes request,
// which every terminal answers, so the answers' end is known without waiting for a time-out.
std::string PaletteQuery();
// The OSC 4 answers in `bytes`: entry number to its colour as the terminal wrote it ("rgb:...").
std::map<int, std::string> PaletteAnswers(std::string_view bytes);
// True once `bytes` hold the Device Attributes answer (ESC [ ? ... c).
bool HasAttributesAnswer(std::string_view bytes);
// Sets entry `index` to `colour` ("rgb:RR/GG/BB" or as the terminal answered).
std::string PaletteSetting(int index, std::string_view colour);
std::string RgbText(Rgb colour);

}  // namespace host
