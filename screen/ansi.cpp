#include "screen/ansi.h"

#include <algorithm>
#include <cstring>

#include "pc/video.h"
#include "screen/console.h"

namespace screen::ansi {

RendererState Renderer;

namespace {

using namespace screen::console;

using pc::video::kColumns;
using pc::video::kRows;
constexpr size_t kFirstParameter = 2;  // after ESC "["

// ANSI's black, red, green, yellow, blue, magenta, cyan, white as PC colours.
constexpr uint16_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The command letter being carried out, for a parameter that abandons the sequence.
uint8_t commandLetter = 0;

CountedText& Sequence() { return Renderer.SequenceBuffer; }
void EmptySequence() { Sequence().length = 0; }

void Append(uint8_t b) {
    CountedText& s = Sequence();
    if (s.length < s.chars.size()) s.chars[s.length++] = b;
}

void Delete(size_t at, size_t count) {
    CountedText& s = Sequence();
    std::memmove(&s.chars[at], &s.chars[at + count], s.length - at - count);
    s.length = static_cast<uint8_t>(s.length - count);
}

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

bool IsCommandLetter(uint8_t b) {
    switch (b) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'J':
    case 'K':
    case 'f':
    case 'm':
    case 's':
    case 'u': return true;
    default: return false;
    }
}

// The collected text and then the byte that ended it, as text; the renderer goes idle.
void ShowSequenceAnd(uint8_t b) {
    EmitText(Sequence().View());
    EmitByte(b);
    EmptySequence();
}

int16_t CountOrOne() {
    const int16_t n = NextParameter();
    return n == -1 ? 1 : n;
}

void ResetColours() {
    Renderer.Foreground = 7;
    Renderer.Background = 0;
    Renderer.Bold = Renderer.Blink = Renderer.Reverse = false;
}

void MoveTo(int16_t row, int16_t column) {
    if (row < 1) row = 1;
    if (column < 1) column = 1;
    // Unlike the four moves, a position off the screen is not clamped but ignored.
    if (column <= kColumns && row <= kRows) MoveCursor(column, row);
}

void Erase(int16_t n) {
    if (n == 2) {
        SetBackground(0);
        ClearWindow();
        return;
    }
    if (n != 0 && n != 1) return;
    // Whole rows: the cursor's row is erased from column 1 or to column 80, not from the cursor.
    const int c = CursorColumn();
    const int r = CursorRow();
    if (n == 0)
        SetWindow(1, r, kColumns, kRows);
    else
        SetWindow(1, 1, kColumns, r);
    SetBackground(0);
    ClearWindow();
    SetWindow(1, 1, kColumns, kRows);
    MoveCursor(c, r);
}

void SelectGraphicRendition() {
    if (Sequence().length == kFirstParameter) ResetColours();
    for (;;) {
        const int16_t n = NextParameter();
        if (n == -1) break;
        if (n == 0)
            ResetColours();
        else if (n == 1)
            Renderer.Bold = true;
        else if (n == 5)
            Renderer.Blink = true;
        else if (n == 7)
            Renderer.Reverse = true;
        else if (n >= 30 && n <= 37)
            Renderer.Foreground = kPcColour[n - 30];
        else if (n >= 40 && n <= 47)
            Renderer.Background = kPcColour[n - 40];
        if (n == 1 || n == 5 || n == 7 || (n >= 30 && n <= 47)) Renderer.AttributesChanged = true;
    }
}

void CarryOut(uint8_t letter) {
    commandLetter = letter;
    switch (letter) {
    case 'A': {  // cursor up
        const int16_t n = CountOrOne();
        const int row = CursorRow();
        MoveCursor(CursorColumn(), row - n >= 1 ? row - n : 1);
        break;
    }
    case 'B': {  // cursor down
        const int16_t n = CountOrOne();
        const int row = CursorRow();
        MoveCursor(CursorColumn(), row + n <= kRows ? row + n : kRows);
        break;
    }
    case 'C': {  // cursor right
        const int16_t n = CountOrOne();
        const int column = CursorColumn();
        MoveCursor(column + n <= kColumns ? column + n : kColumns, CursorRow());
        break;
    }
    case 'D': {  // cursor left
        const int16_t n = CountOrOne();
        const int column = CursorColumn();
        MoveCursor(column - n >= 1 ? column - n : 1, CursorRow());
        break;
    }
    case 'H':
    case 'f': {  // cursor position: row, then column
        const int16_t row = NextParameter();
        const int16_t column = NextParameter();
        MoveTo(row, column);
        break;
    }
    case 'J': {  // erase in display; without a parameter as mode 0, as hosts that send it mean
        const int16_t n = NextParameter();
        // A sequence abandoned by a long parameter is not an erase.
        Erase(n == -1 && Sequence().length != 0 ? 0 : n);
        break;
    }
    case 'K':  // erase to line end; its parameters are not read
        SetBackground(0);
        ClearToLineEnd();
        break;
    case 'm': SelectGraphicRendition(); break;
    case 's':  // save the cursor
        Renderer.SavedRow = static_cast<int16_t>(CursorRow());
        Renderer.SavedColumn = static_cast<int16_t>(CursorColumn());
        break;
    case 'u':  // restore it, once
        if (Renderer.SavedRow >= 0) MoveCursor(Renderer.SavedColumn, Renderer.SavedRow);
        Renderer.SavedRow = -1;
        Renderer.SavedColumn = -1;
        break;
    default: break;
    }
}

void Backspace() {
    const int column = CursorColumn();
    const int row = CursorRow();
    if (column > 1) {
        ConsoleWrite("\b \b");
    } else if (row > 1) {
        // The last cell of the row above is blanked and the cursor stays on it.
        MoveCursor(kColumns, row - 1);
        ConsoleWrite(uint8_t{' '});
        MoveCursor(kColumns, CursorRow() - 1);
    }
}

void Tab() {
    int c = CursorColumn();
    if (c < kColumns) {
        do ++c;
        while (c % 8 != 0);
    }
    if (c == kColumns) c = 1;
    MoveCursor(c, CursorRow());
    if (c == 1) ConsoleWriteLine("");
}

void Bell() {
    ToneOn(2000);
    WaitMs(75);
    ToneOff();
}

}  // namespace

void ResetRenderer() {
    Renderer = RendererState{};
    commandLetter = 0;
}

// A byte within a sequence, or the ESC that starts one.
[[gnu::noinline]] void RenderSequenceByte(uint8_t b);

// Most bytes a host sends are text: those take no more than a test on their way to the screen.
void RenderByte(uint8_t b) {
    if (b != kEsc && Sequence().length == 0) [[likely]]
        EmitByte(b);
    else
        RenderSequenceByte(b);
}

void RenderSequenceByte(uint8_t b) {
    CountedText& s = Sequence();
    if (b == kEsc) {
        // A second ESC shows what was collected and itself; it does not start a new sequence.
        if (s.length != 0)
            ShowSequenceAnd(b);
        else
            Append(kEsc);
    } else if (s.length == 1) {
        if (b == '[')
            Append(b);
        else
            ShowSequenceAnd(b);
    } else if (b == '[') {
        ShowSequenceAnd(b);
    } else if (IsCommandLetter(b)) {
        CarryOut(b);
        EmptySequence();
    } else if (IsDigit(b) || b == ';') {
        Append(b);
        if (s.length > kSequenceLimit) {
            EmitText(s.View());
            EmptySequence();
        }
    } else {
        ShowSequenceAnd(b);
    }
}

void EmitByte(uint8_t b) {
    RendererState& r = Renderer;
    if (r.AttributesChanged) {
        // The stored colours change, so with Reverse set every application exchanges them again.
        if (r.Bold) r.Foreground |= 8;
        if (r.Blink) r.Foreground |= 16;
        if (r.Reverse) std::swap(r.Foreground, r.Background);
        r.AttributesChanged = false;
    }
    SetForeground(r.Foreground);
    SetBackground(r.Background);
    switch (b) {
    case 7: Bell(); break;
    case 8: Backspace(); break;
    case 9: Tab(); break;
    case 10:  // a line feed that scrolls brings in a row on black
        SetBackground(0);
        ConsoleWrite(b);
        break;
    case 11: MoveCursor(1, 1); break;
    case 12:
        SetBackground(0);
        ClearWindow();
        break;
    case 13:
        SetBackground(0);
        ConsoleWrite(b);
        break;
    default: ConsoleWrite(b); break;
    }
}

void EmitText(std::string_view t) {
    for (const char c : t) EmitByte(static_cast<uint8_t>(c));
}

int16_t NextParameter() {
    CountedText& s = Sequence();
    const auto begin = s.chars.begin() + kFirstParameter;
    const auto end = s.chars.begin() + s.length;
    if (s.length <= kFirstParameter || std::none_of(begin, end, IsDigit)) return -1;
    if (s.chars[kFirstParameter] == ';') {  // an empty parameter counts as 0
        Delete(kFirstParameter, 1);
        return 0;
    }
    size_t taken = 0;
    int value = 0;
    while (kFirstParameter + taken < s.length && taken < 3 && IsDigit(s.chars[kFirstParameter + taken])) {
        value = value * 10 + (s.chars[kFirstParameter + taken] - '0');
        ++taken;
    }
    if (taken == 3) {
        // Three digits abandon the sequence: it shows as text with the command letter.
        ShowSequenceAnd(commandLetter);
        return -1;
    }
    // The digits go, and the ';' after them with them.
    const bool separator = kFirstParameter + taken < s.length && s.chars[kFirstParameter + taken] == ';';
    Delete(kFirstParameter, taken + (separator ? 1 : 0));
    return static_cast<int16_t>(value);
}

}  // namespace screen::ansi
