#include "screen/board_ansi.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "pc/cpu.h"
#include "pc/regs.h"
#include "pc/video.h"
#include "screen/console.h"

namespace screen::board {
namespace {

namespace console = screen::console;
using pc::video::kColumns;
using pc::video::kRows;

constexpr uint8_t kEsc = 0x1B;
constexpr int kMostParameters = 16;
constexpr int kLargestParameter = 9999;  // more digits are read and clamped here
constexpr int kTabWidth = 8;

// ANSI's black, red, green, yellow, blue, magenta, cyan, white as PC colours.
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The VGA's sixteen colours, for the nearest to an RGB one.
constexpr uint8_t kPcRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

enum class State : uint8_t {
    Ground,
    Escape,  // after ESC
    EscapeIntermediate,  // ESC and 20h-2Fh bytes, waiting for the final byte (ESC ( B)
    Csi,  // ESC [ and what follows, up to the final byte
    String,  // OSC, DCS, APC, PM or SOS: swallowed to ST or BEL
    StringEscape,  // an ESC inside a string: ST if a backslash follows
};

struct Colours {
    uint8_t foreground = 7;  // 0-15
    uint8_t background = 0;  // 0-15; 8 and more set the blink bit (a bright background under iCE)
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool concealed = false;
};

struct SavedCursor {
    int column = 1, row = 1;
    Colours colours;
};

struct Renderer {
    State state = State::Ground;
    // The CSI being read.
    std::array<int, kMostParameters> parameters{};
    int parameterCount = 0;  // parameters begun; 0 while none was
    uint8_t privateMarker = 0;  // ?, =, > or <
    bool intermediate = false;
    Colours colours;
    uint8_t attribute = 0x07;
    bool pendingWrap = false;  // a glyph went into column 80: the next one wraps first
    bool autoWrap = true;
    int top = 1, bottom = kRows;  // the scroll region
    SavedCursor saved;
    uint8_t lastGlyph = ' ';
    std::array<char, 32> answer{};
    size_t answerLength = 0;
};

Renderer r;

uint8_t AttributeOf(const Colours& c) {
    uint8_t fg = static_cast<uint8_t>(c.foreground | (c.bold ? 8 : 0));
    uint8_t bg = c.background;
    if (c.reverse) std::swap(fg, bg);
    if (c.concealed) fg = bg;
    const bool blinkBit = c.blink || bg >= 8;
    return static_cast<uint8_t>((fg & 0x0F) | (bg & 0x07) << 4 | (blinkBit ? 0x80 : 0));
}

void ColoursChanged() { r.attribute = AttributeOf(r.colours); }

// The console's colours made the renderer's; other parts of the terminal set them for their own text.
void UseAttribute() {
    if (console::TextAttribute() == r.attribute) return;
    console::SetForeground((r.attribute & 0x0F) | (r.attribute & 0x80 ? 16 : 0));
    console::SetBackground(r.attribute >> 4 & 0x07);
}

int Column() { return console::CursorColumn(); }
int Row() { return console::CursorRow(); }

void MoveTo(int column, int row) {
    r.pendingWrap = false;
    console::MoveCursor(std::clamp(column, 1, kColumns), std::clamp(row, 1, kRows));
}

void Answer(std::string_view text) {
    if (r.answerLength + text.size() > r.answer.size()) return;  // a host that never reads gets no more
    std::memcpy(r.answer.data() + r.answerLength, text.data(), text.size());
    r.answerLength += text.size();
}

// A parameter as given; `fallback` where it is missing or 0 (counts and positions start at 1).
int Count(int index, int fallback = 1) {
    const int n = index < r.parameterCount ? r.parameters[static_cast<size_t>(index)] : 0;
    return n == 0 ? fallback : n;
}
int Parameter(int index) { return index < r.parameterCount ? r.parameters[static_cast<size_t>(index)] : 0; }

void LineFeed() {
    r.pendingWrap = false;
    const int row = Row();
    UseAttribute();
    if (row == r.bottom)
        console::ScrollRows(r.top, r.bottom, 1);
    else if (row < kRows)
        console::MoveCursor(Column(), row + 1);
}

void ReverseLineFeed() {
    r.pendingWrap = false;
    const int row = Row();
    UseAttribute();
    if (row == r.top)
        console::ScrollRows(r.top, r.bottom, -1);
    else if (row > 1)
        console::MoveCursor(Column(), row - 1);
}

void Print(uint8_t b) {
    r.lastGlyph = b;
    UseAttribute();
    if (r.pendingWrap) {
        r.pendingWrap = false;
        console::MoveCursor(1, Row());
        LineFeed();
    }
    if (console::ConsoleWriteShortOfEdge(b)) [[likely]]
        return;
    // The last column: the glyph goes in and the cursor stays on it, as BBS terminals do, so a
    // glyph at row 25, column 80 does not scroll the screen.
    console::PutGlyphAt(kColumns, Row(), b);
    r.pendingWrap = r.autoWrap;
}

void Tab(int stops) {
    int column = Column();
    while (stops-- > 0 && column < kColumns) column = std::min(kColumns, (column - 1) / kTabWidth * kTabWidth + kTabWidth + 1);
    MoveTo(column, Row());
}

void BackTab(int stops) {
    int column = Column();
    while (stops-- > 0 && column > 1) column = (column - 2) / kTabWidth * kTabWidth + 1;
    MoveTo(column, Row());
}

void ClearScreen() {
    UseAttribute();
    console::ScrollRows(1, kRows, kRows);
    MoveTo(1, 1);
}

void EraseCells(int row, int from, int to) {
    UseAttribute();
    for (int c = from; c <= to; ++c) console::PutGlyphAt(c, row, ' ');
}

void EraseInLine(int mode) {
    UseAttribute();
    if (mode == 0) return console::ClearToLineEnd();
    const int column = Column(), row = Row();
    if (mode == 1) {
        EraseCells(row, 1, column);
    } else if (mode == 2) {
        console::MoveCursor(1, row);
        console::ClearToLineEnd();
        console::MoveCursor(column, row);
    }
}

void EraseInDisplay(int mode) {
    if (mode == 2) return ClearScreen();  // and home, as ANSI.SYS and the BBS terminals after it do
    const int column = Column(), row = Row();
    UseAttribute();
    if (mode == 0) {
        console::ClearToLineEnd();
        if (row < kRows) console::ScrollRows(row + 1, kRows, kRows);
    } else if (mode == 1) {
        if (row > 1) console::ScrollRows(1, row - 1, kRows);
        EraseCells(row, 1, column);
    }
    console::MoveCursor(column, row);
}

// Lines inserted or deleted at the cursor's row, inside the scroll region only.
void InsertLines(int n, bool insert) {
    const int row = Row();
    if (row < r.top || row > r.bottom) return;
    UseAttribute();
    console::ScrollRows(row, r.bottom, insert ? -n : n);
    MoveTo(1, row);
}

void SetScrollRegion() {
    const int top = Count(0, 1), bottom = std::min(Count(1, kRows), kRows);
    if (top >= bottom) return;
    r.top = top;
    r.bottom = bottom;
    MoveTo(1, 1);
}

void SetModes(bool on) {
    if (r.privateMarker != '?') return;
    for (int i = 0; i < std::max(r.parameterCount, 1); ++i) {
        switch (Parameter(i)) {
        case 7: r.autoWrap = on; break;
        case 25: console::SetCursorShown(on); break;
        case 33: {  // iCE colours: the VGA's attribute bit 7 as bright backgrounds, not blink
            pc::Regs regs;
            regs.SetAH(pc::video::bios::kPalette);
            regs.SetAL(pc::video::bios::kToggleBlink);
            regs.SetBL(on ? 0 : 1);
            pc::Intr(pc::video::bios::kInterrupt, regs);
            break;
        }
        default: break;
        }
    }
}

// SGR 38 and 48: 5;n from the 256 colours, 2;r;g;b; returns the parameters used after the 38.
int ExtendedColour(int at, uint8_t& colour) {
    const int kind = Parameter(at + 1);
    if (kind == 5 && at + 2 < r.parameterCount) {
        const int n = std::clamp(Parameter(at + 2), 0, 255);
        if (n < 8) colour = kPcColour[n];
        else if (n < 16) colour = static_cast<uint8_t>(kPcColour[n - 8] | 8);
        else if (n < 232) {
            constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
            const int cube = n - 16;
            colour = NearestPcColour(kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]);
        } else {
            const int grey = 8 + (n - 232) * 10;
            colour = NearestPcColour(grey, grey, grey);
        }
        return 2;
    }
    if (kind == 2 && at + 4 < r.parameterCount) {
        colour = NearestPcColour(Parameter(at + 2), Parameter(at + 3), Parameter(at + 4));
        return 4;
    }
    return 1;
}

void SelectGraphicRendition() {
    Colours& c = r.colours;
    const int count = std::max(r.parameterCount, 1);
    for (int i = 0; i < count; ++i) {
        const int n = Parameter(i);
        switch (n) {
        case 0: c = Colours{}; break;
        case 1: c.bold = true; break;
        case 2:
        case 22: c.bold = false; break;  // a PC has no faint: normal intensity
        case 5:
        case 6: c.blink = true; break;
        case 7: c.reverse = true; break;
        case 8: c.concealed = true; break;
        case 25: c.blink = false; break;
        case 27: c.reverse = false; break;
        case 28: c.concealed = false; break;
        case 38: i += ExtendedColour(i, c.foreground); break;
        case 39: c.foreground = 7; break;
        case 48: i += ExtendedColour(i, c.background); break;
        case 49: c.background = 0; break;
        default:  // 3, 4, 23, 24 and the rest: italics and underline a colour PC cannot show
            if (n >= 30 && n <= 37) c.foreground = kPcColour[n - 30];
            else if (n >= 40 && n <= 47) c.background = kPcColour[n - 40];
            else if (n >= 90 && n <= 97) c.foreground = static_cast<uint8_t>(kPcColour[n - 90] | 8);
            else if (n >= 100 && n <= 107) c.background = static_cast<uint8_t>(kPcColour[n - 100] | 8);
            break;
        }
    }
    ColoursChanged();
}

void ReportStatus() {
    if (Parameter(0) == 5) return Answer("\x1b[0n");
    if (Parameter(0) != 6) return;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "\x1b[%d;%dR", Row(), Column());
    Answer(std::string_view(text, static_cast<size_t>(length)));
}

void SaveCursor() { r.saved = {Column(), Row(), r.colours}; }
void RestoreCursor(bool colours) {
    MoveTo(r.saved.column, r.saved.row);
    if (!colours) return;
    r.colours = r.saved.colours;
    ColoursChanged();
}

void Repeat(int n) {
    n = std::min(n, kColumns * kRows);  // a larger count fills the screen as often as this does
    while (n-- > 0) Print(r.lastGlyph);
}

// A CSI's final byte: what it draws, with the parameters read.
void CarryOut(uint8_t final) {
    if (r.intermediate) return;  // SyncTERM's speed, font and other extensions: none drawn here
    if (r.privateMarker != 0 && final != 'h' && final != 'l') return;
    switch (final) {  // the commonest first: colours, positions, erases
    case 'm': return SelectGraphicRendition();
    case 'H':
    case 'f': return MoveTo(Count(1), Count(0));  // CUP, HVP
    case 'J': return EraseInDisplay(Parameter(0));
    case 'K': return EraseInLine(Parameter(0));
    case 'h': return SetModes(true);
    case 'l': return SetModes(false);
    case 's': return SaveCursor();
    case 'u': return RestoreCursor(false);
    case 'r': return SetScrollRegion();
    case 'n': return ReportStatus();
    case 'c':
        if (Parameter(0) == 0) Answer("\x1b[?1;0c");
        return;
    case 'b': return Repeat(Count(0));  // REP
    case 'I': return Tab(Count(0));  // CHT
    case 'Z': return BackTab(Count(0));  // CBT
    case 'L': return InsertLines(Count(0), true);
    case 'M': return InsertLines(Count(0), false);
    case 'S': return UseAttribute(), console::ScrollRows(r.top, r.bottom, std::min(Count(0), kRows));  // SU
    case 'T': return UseAttribute(), console::ScrollRows(r.top, r.bottom, -std::min(Count(0), kRows));  // SD
    default: break;
    }
    const int column = Column(), row = Row();
    switch (final) {
    case 'A': MoveTo(column, row >= r.top ? std::max(row - Count(0), r.top) : std::max(row - Count(0), 1)); break;
    case 'B': MoveTo(column, row <= r.bottom ? std::min(row + Count(0), r.bottom) : row + Count(0)); break;
    case 'C':
    case 'a': MoveTo(column + Count(0), row); break;  // CUF, HPR
    case 'D': MoveTo(column - Count(0), row); break;
    case 'E': MoveTo(1, row + Count(0)); break;  // CNL
    case 'F': MoveTo(1, row - Count(0)); break;  // CPL
    case 'G':
    case '`': MoveTo(Count(0), row); break;  // CHA, HPA
    case 'd': MoveTo(column, Count(0)); break;  // VPA
    case 'e': MoveTo(column, row + Count(0)); break;  // VPR
    case 'X': EraseCells(row, column, std::min(kColumns, column + Count(0) - 1)); break;  // ECH
    case '@': UseAttribute(), console::ShiftCells(row, column, Count(0)); break;  // ICH
    case 'P': UseAttribute(), console::ShiftCells(row, column, -Count(0)); break;  // DCH
    default: break;
    }
}

void BeginCsi() {
    r.state = State::Csi;
    r.parameterCount = 0;
    r.parameters[0] = 0;
    r.privateMarker = 0;
    r.intermediate = false;
}

// A C0 byte: acted on, or drawn as its glyph.
void Control(uint8_t b) {
    switch (b) {
    case 0x00: break;
    case 0x07: console::ConsoleWrite(b); break;
    case 0x08: MoveTo(Column() - 1, Row()); break;
    case 0x09: Tab(1); break;
    case 0x0A: LineFeed(); break;
    case 0x0C: ClearScreen(); break;
    case 0x0D: MoveTo(1, Row()); break;
    case kEsc: r.state = State::Escape; break;
    default: Print(b); break;
    }
}

// A C0 byte met inside a sequence: an ESC starts a new one, CAN and SUB cancel it; the others
// act as they do in text, but none is drawn there.
bool ControlInSequence(uint8_t b) {
    if (b >= 0x20) return false;
    if (b == kEsc) {
        r.state = State::Escape;
    } else if (b == 0x18 || b == 0x1A) {
        r.state = State::Ground;
    } else if (b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D) {
        Control(b);
    }
    return true;
}

void EscapeByte(uint8_t b) {
    if (ControlInSequence(b)) return;
    r.state = State::Ground;
    switch (b) {
    case '[': BeginCsi(); break;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X': r.state = State::String; break;
    case '7': SaveCursor(); break;
    case '8': RestoreCursor(true); break;
    case 'D': LineFeed(); break;  // IND
    case 'E': MoveTo(1, Row()), LineFeed(); break;  // NEL
    case 'M': ReverseLineFeed(); break;  // RI (the game's ESC M takes the dispatcher's road first)
    case 'c': ResetRenderer(), ClearScreen(); break;
    default:
        if (b >= 0x20 && b <= 0x2F) r.state = State::EscapeIntermediate;
        else if (b >= 0x80) Print(b);  // not a sequence: the byte is text
        break;
    }
}

void CsiByte(uint8_t b) {
    if (ControlInSequence(b)) return;
    if (b >= '0' && b <= '9') {
        if (r.parameterCount == 0) r.parameterCount = 1;
        int& p = r.parameters[static_cast<size_t>(r.parameterCount - 1)];
        p = std::min(p * 10 + (b - '0'), kLargestParameter);
    } else if (b == ';' || b == ':') {
        if (r.parameterCount == 0) r.parameterCount = 1;
        if (r.parameterCount < kMostParameters) r.parameters[static_cast<size_t>(r.parameterCount++)] = 0;
    } else if (b >= '<' && b <= '?') {
        if (r.parameterCount == 0) r.privateMarker = b;
    } else if (b >= 0x20 && b <= 0x2F) {
        r.intermediate = true;
    } else if (b >= 0x40 && b <= 0x7E) {
        r.state = State::Ground;
        CarryOut(b);
    } else if (b >= 0x80) {  // a broken sequence: what follows is text
        r.state = State::Ground;
        Print(b);
    }
}

void StringByte(uint8_t b) {
    if (r.state == State::StringEscape) {  // ST ends the string; any other ESC begins a sequence of its own
        r.state = State::Ground;
        if (b != '\\') EscapeByte(b);
        return;
    }
    if (b == kEsc) r.state = State::StringEscape;
    else if (b == 0x07 || b == 0x18 || b == 0x1A) r.state = State::Ground;  // BEL ends an OSC as xterm's does
}

// Every byte but plain text short of the last column.
[[gnu::noinline]] void SequenceByte(uint8_t b) {
    switch (r.state) {
    case State::Ground:
        if (b >= 0x20)
            Print(b);
        else
            Control(b);
        break;
    case State::Escape: EscapeByte(b); break;
    case State::EscapeIntermediate:
        if (!ControlInSequence(b) && b >= 0x30) r.state = State::Ground;  // ESC ( B and the like: dropped
        break;
    case State::Csi: CsiByte(b); break;
    case State::String:
    case State::StringEscape: StringByte(b); break;
    }
}

}  // namespace

void ResetRenderer() {
    const std::array<char, 32> answer = r.answer;
    const size_t answerLength = r.answerLength;
    r = Renderer{};
    r.answer = answer;  // a reset by the host (ESC c) does not take back what was to be sent
    r.answerLength = answerLength;
    ColoursChanged();
}

// Most bytes a host sends are text short of the last column: those take no more than a few
// tests on their way to the screen.
void RenderByte(uint8_t b) {
    if (r.state == State::Ground && b >= 0x20 && !r.pendingWrap) [[likely]] {
        r.lastGlyph = b;
        if (console::TextAttribute() != r.attribute) [[unlikely]]
            UseAttribute();
        if (console::ConsoleWriteShortOfEdge(b)) [[likely]]
            return;
    }
    SequenceByte(b);
}

std::string_view PendingAnswer() { return {r.answer.data(), r.answerLength}; }
void ClearAnswer() { r.answerLength = 0; }

uint8_t NearestPcColour(int red, int green, int blue) {
    uint8_t best = 0;
    long bestDistance = -1;
    for (uint8_t i = 0; i < 16; ++i) {
        const long dr = red - kPcRgb[i][0], dg = green - kPcRgb[i][1], db = blue - kPcRgb[i][2];
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
    }
    return best;
}

}  // namespace screen::board
