#include "screen/console.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/keyboard.h"
#include "pc/ports.h"
#include "pc/program.h"
#include "pc/regs.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace screen::console {

bool DirectScreenWrite = true;

namespace {

using pc::video::kColumns;
using pc::video::kRows;
constexpr uint8_t kVideoInt = pc::video::bios::kInterrupt;
namespace keyboard = pc::keyboard::bios;
constexpr uint8_t kBlink = 0x80;

// The window, in 0-based screen coordinates, inclusive.
int windowLeft = 0, windowTop = 0, windowRight = kColumns - 1, windowBottom = kRows - 1;
uint8_t attribute = 0x07;
uint8_t startMode = 3;
uint8_t startAttribute = 0x07;
uint8_t* const biosData = pc::video::Memory(pc::video::kBiosDataSegment);
uint8_t* const colourMemory = pc::video::Memory(pc::video::kColourSegment);
uint8_t* const monoMemory = pc::video::Memory(pc::video::kMonoSegment);
bool scanCodePending = false;  // NextKey gave an extended key's 0; its scan code comes next
uint8_t pendingScanCode = 0;

// The adapter's own memory for the mode the BIOS is in: B000h in mode 7, B800h otherwise.
uint8_t* AdapterMemory() { return biosData[pc::video::bda::kVideoMode] == 7 ? monoMemory : colourMemory; }

uint8_t CurrentMode() {
    pc::Regs r;
    r.SetAH(pc::video::bios::kGetMode);
    pc::Intr(kVideoInt, r);
    return r.AL();
}

void SetMode(uint8_t mode) {
    pc::Regs r;
    r.SetAH(pc::video::bios::kSetMode);
    r.SetAL(mode);
    pc::Intr(kVideoInt, r);
}

struct Position {
    int column, row;  // 0-based screen coordinates
};

// With DirectScreenWrite on, the console does its screen work in memory itself: characters and
// blanks in the adapter's buffer, the cursor in the BIOS data area, where the BIOS keeps it.
// Off, every change goes through the video BIOS, which draws into the buffer shown.

Position Cursor() {
    if (DirectScreenWrite) return {biosData[pc::video::bda::kCursorColumn], biosData[pc::video::bda::kCursorRow]};
    pc::Regs r;
    r.SetAH(pc::video::bios::kGetCursor);
    r.SetBH(0);
    pc::Intr(kVideoInt, r);
    return {r.DL(), r.DH()};
}

void SetCursor(Position p) {
    if (DirectScreenWrite) {
        biosData[pc::video::bda::kCursorColumn] = static_cast<uint8_t>(p.column);
        biosData[pc::video::bda::kCursorRow] = static_cast<uint8_t>(p.row);
        return;
    }
    pc::Regs r;
    r.SetAH(pc::video::bios::kSetCursor);
    r.SetBH(0);
    r.SetDH(static_cast<uint8_t>(p.row));
    r.SetDL(static_cast<uint8_t>(p.column));
    pc::Intr(kVideoInt, r);
}

// Where a write or an erase starts: the cursor, brought into the window when something put it
// outside (a program may park the BIOS cursor off the screen), so no write lands off the buffer.
Position WritePosition() {
    Position p = Cursor();
    p.column = std::clamp(p.column, windowLeft, windowRight);
    p.row = std::clamp(p.row, windowTop, windowBottom);
    return p;
}

void BlankCells(uint8_t* cell, int count) {
    // A cell is a little-endian word, character then attribute. A whole row is made up (a fixed
    // count the compiler fills many cells at a time) and as much of it copied as is asked for.
    uint16_t row[kColumns];
    const auto blank = static_cast<uint16_t>(' ' | attribute << 8);
    for (uint16_t& c : row) c = blank;
    std::memcpy(cell, row, static_cast<size_t>(std::clamp(count, 0, kColumns)) * 2);
}

// Scrolls the screen rectangle up by `lines` (0 blanks it), bringing in blanks in the current attribute.
void ScrollUp(int lines, int left, int top, int right, int bottom) {
    if (!DirectScreenWrite) {
        pc::Regs r;
        r.SetAH(pc::video::bios::kScrollUp);
        r.SetAL(static_cast<uint8_t>(lines));
        r.SetBH(attribute);
        r.SetCH(static_cast<uint8_t>(top));
        r.SetCL(static_cast<uint8_t>(left));
        r.SetDH(static_cast<uint8_t>(bottom));
        r.SetDL(static_cast<uint8_t>(right));
        pc::Intr(kVideoInt, r);
        return;
    }
    const int height = bottom - top + 1;
    const int width = right - left + 1;
    if (lines == 0 || lines > height) lines = height;
    uint8_t* origin = AdapterMemory() + (top * kColumns + left) * 2;
    if (width == kColumns) {  // whole rows lie end to end: one move does them all
        pc::video::MoveRows(AdapterMemory(), top, top + lines, height - lines);
    } else {
        for (int row = 0; row < height - lines; ++row)
            std::memmove(origin + row * kColumns * 2, origin + (row + lines) * kColumns * 2,
                         static_cast<size_t>(width) * 2);
    }
    for (int row = height - lines; row < height; ++row) BlankCells(origin + row * kColumns * 2, width);
}

void PutGlyph(Position p, uint8_t ch) {
    if (DirectScreenWrite) {
        uint8_t* cell = AdapterMemory() + (p.row * kColumns + p.column) * 2;
        cell[0] = ch;
        cell[1] = attribute;
        return;
    }
    pc::Regs r;
    r.SetAH(pc::video::bios::kWriteCharAttr);
    r.SetAL(ch);
    r.SetBH(0);
    r.SetBL(attribute);
    r.cx = 1;
    pc::Intr(kVideoInt, r);
}

void Bell() {
    pc::Regs r;
    r.SetAH(pc::video::bios::kTeletype);
    r.SetAL(7);
    pc::Intr(kVideoInt, r);
}

void LineFeed(Position& p) {
    if (p.row < windowBottom) {
        ++p.row;
        return;
    }
    ScrollUp(1, windowLeft, windowTop, windowRight, windowBottom);
}

void WriteBytes(std::string_view text) {
    pc::StdOutWrite(text);
    Position p = WritePosition();
    for (const char c : text) {
        const auto ch = static_cast<uint8_t>(c);
        switch (ch) {
        case 13: p.column = windowLeft; break;
        case 10: LineFeed(p); break;
        case 8:
            if (p.column > windowLeft) --p.column;
            break;
        case 7: Bell(); break;
        default:
            // Through the BIOS, the character goes at the cursor, so the cursor must be there first.
            if (!DirectScreenWrite) SetCursor(p);
            PutGlyph(p, ch);
            if (++p.column > windowRight) {
                p.column = windowLeft;
                LineFeed(p);
            }
            break;
        }
        if (!DirectScreenWrite) SetCursor(p);
    }
    if (DirectScreenWrite) SetCursor(p);
}

// Ctrl-Break, acted on at a key read or a write: the type-ahead goes, "^C" shows, the program ends.
[[gnu::noinline]] [[noreturn]] void ActOnBreak() {
    pc::ClearBreak();
    for (;;) {
        pc::Regs r;
        r.SetAH(keyboard::kKeyStatus);
        pc::Intr(keyboard::kInterrupt, r);
        if (r.flags & keyboard::kZeroFlag) break;
        r = {};
        r.SetAH(keyboard::kReadKey);
        pc::Intr(keyboard::kInterrupt, r);
    }
    scanCodePending = false;
    WriteBytes("^C\r\n");
    pc::Terminate(255);
}

void CheckBreak() {
    if (pc::BreakPending()) ActOnBreak();
}

}  // namespace

void StartConsole() {
    uint8_t mode = CurrentMode();
    if (mode > 3 && mode != 7) {
        SetMode(3);
        mode = CurrentMode();
    }
    startMode = mode;
    pc::Regs r;
    r.SetAH(pc::video::bios::kReadCharAttr);
    pc::Intr(kVideoInt, r);
    startAttribute = static_cast<uint8_t>(r.AH() & ~kBlink);
    attribute = startAttribute;
    windowLeft = windowTop = 0;
    windowRight = kColumns - 1;
    windowBottom = kRows - 1;
    scanCodePending = false;
    DirectScreenWrite = true;
}

void SetWindow(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom) return;
    windowLeft = left - 1;
    windowTop = top - 1;
    windowRight = right - 1;
    windowBottom = bottom - 1;
    SetCursor({windowLeft, windowTop});
}

void ClearWindow() {
    ScrollUp(0, windowLeft, windowTop, windowRight, windowBottom);
    SetCursor({windowLeft, windowTop});
}

void ClearToLineEnd() {
    const Position p = WritePosition();
    ScrollUp(0, p.column, p.row, windowRight, p.row);
}

void MoveCursor(int column, int row) {
    const int x = windowLeft + column - 1;
    const int y = windowTop + row - 1;
    if (column < 1 || row < 1 || x > windowRight || y > windowBottom) return;
    SetCursor({x, y});
}

int CursorColumn() { return Cursor().column - windowLeft + 1; }
int CursorRow() { return Cursor().row - windowTop + 1; }

void SetForeground(int colour) {
    attribute = static_cast<uint8_t>((attribute & 0x70) | (colour & 0x0F) | (colour >= 16 ? kBlink : 0));
}

void SetBackground(int colour) { attribute = static_cast<uint8_t>((attribute & 0x8F) | ((colour & 0x07) << 4)); }

void RestoreStartColours() { attribute = startAttribute; }
uint8_t TextAttribute() { return attribute; }

void ConsoleWrite(std::string_view text) {
    CheckBreak();
    WriteBytes(text);
}

namespace {
// Off the glyphs' short road, which then needs no room on the stack.
[[gnu::noinline]] void WriteByte(uint8_t byte) {
    const char c = static_cast<char>(byte);
    WriteBytes(std::string_view(&c, 1));
}
[[gnu::noinline]] void CopyToStdOut(uint8_t byte) {
    const char c = static_cast<char>(byte);
    pc::StdOutWrite(std::string_view(&c, 1));
}
}  // namespace

void ConsoleWrite(uint8_t byte) {
    CheckBreak();
    // The renderer's every glyph comes this way, one at a time: the short road takes a glyph
    // written straight to memory inside the window and short of its right edge. The BIOS's
    // writes, control bytes, a cursor outside the window and the end of a row take the long one.
    const bool control = byte == 7 || byte == 8 || byte == 10 || byte == 13;
    const int column = biosData[pc::video::bda::kCursorColumn];
    const int row = biosData[pc::video::bda::kCursorRow];
    if (!DirectScreenWrite || control || column < windowLeft || column >= windowRight || row < windowTop ||
        row > windowBottom)
        return WriteByte(byte);
    if (pc::StdOutTaken()) CopyToStdOut(byte);  // as the long road does: before the cursor moves on
    uint8_t* cell = AdapterMemory() + (row * kColumns + column) * 2;
    cell[0] = byte;
    cell[1] = attribute;
    biosData[pc::video::bda::kCursorColumn] = static_cast<uint8_t>(column + 1);
}

bool ConsoleWriteShortOfEdge(uint8_t byte) {
    CheckBreak();
    const int column = biosData[pc::video::bda::kCursorColumn];
    const int row = biosData[pc::video::bda::kCursorRow];
    if (!DirectScreenWrite || column < windowLeft || row < windowTop || row > windowBottom) {
        if (CursorColumn() >= windowRight - windowLeft + 1) return false;
        WriteByte(byte);
        return true;
    }
    if (column >= windowRight) return false;
    uint8_t* cell = AdapterMemory() + (row * kColumns + column) * 2;
    cell[0] = byte;
    cell[1] = attribute;
    biosData[pc::video::bda::kCursorColumn] = static_cast<uint8_t>(column + 1);
    if (pc::StdOutTaken()) CopyToStdOut(byte);
    return true;
}

void ConsoleWriteLine(std::string_view text) {
    ConsoleWrite(text);
    WriteBytes("\r\n");
}

void WaitMs(unsigned ms) { pc::WaitUntil(pc::clock::NowUs() + uint64_t{ms} * 1000); }

void ToneOn(unsigned hz) {
    if (hz == 0) return;
    uint32_t divisor = pc::speaker::kTimerHz / hz;
    if (divisor > 0xFFFF) divisor = 0xFFFF;
    if (divisor == 0) divisor = 1;
    pc::outb(pc::speaker::kControlPort, 0xB6);  // counter 2, low then high byte, square wave
    pc::outb(pc::speaker::kCounter2Port, static_cast<uint8_t>(divisor));
    pc::outb(pc::speaker::kCounter2Port, static_cast<uint8_t>(divisor >> 8));
    pc::outb(pc::speaker::kPortB,
             pc::inb(pc::speaker::kPortB) | pc::speaker::kPortBTimer2Gate | pc::speaker::kPortBSpeakerData);
}

void ToneOff() {
    pc::outb(pc::speaker::kPortB,
             pc::inb(pc::speaker::kPortB) & ~(pc::speaker::kPortBTimer2Gate | pc::speaker::kPortBSpeakerData));
}

bool KeyWaiting() {
    CheckBreak();
    if (scanCodePending) return true;
    pc::Regs r;
    r.SetAH(keyboard::kKeyStatus);
    pc::Intr(keyboard::kInterrupt, r);
    return (r.flags & keyboard::kZeroFlag) == 0;
}

uint8_t NextKey() {
    if (scanCodePending) {
        CheckBreak();
        scanCodePending = false;
        return pendingScanCode;
    }
    // Wait through the status call, so that a Ctrl-Break ends the wait as the BIOS's break key does.
    while (!KeyWaiting()) {}
    pc::Regs r;
    r.SetAH(keyboard::kReadKey);
    pc::Intr(keyboard::kInterrupt, r);
    if (r.AL() == 0) {
        scanCodePending = true;
        pendingScanCode = r.AH();
    }
    return r.AL();
}

void RestoreStartMode() {
    SetMode(startMode);
    windowLeft = windowTop = 0;
    windowRight = kColumns - 1;
    windowBottom = kRows - 1;
    attribute = startAttribute;
}

void PutGlyphAt(int column, int row, uint8_t ch) {
    if (column < 1 || row < 1 || column > kColumns || row > kRows) return;
    CheckBreak();
    if (pc::StdOutTaken()) CopyToStdOut(ch);
    const Position at{column - 1, row - 1};
    if (DirectScreenWrite) return PutGlyph(at, ch);
    const Position cursor = Cursor();
    SetCursor(at);
    PutGlyph(at, ch);
    SetCursor(cursor);
}

void ScrollRows(int top, int bottom, int lines) {
    if (top < 1 || bottom > kRows || top > bottom || lines == 0) return;
    const int height = bottom - top + 1;
    if (lines >= height || -lines >= height) return ScrollUp(0, 0, top - 1, kColumns - 1, bottom - 1);
    if (lines > 0) return ScrollUp(lines, 0, top - 1, kColumns - 1, bottom - 1);
    if (DirectScreenWrite) {
        uint8_t* memory = AdapterMemory();
        pc::video::MoveRows(memory, top - 1 - lines, top - 1, height + lines);
        for (int row = top - 1; row < top - 1 - lines; ++row) BlankCells(memory + row * kColumns * 2, kColumns);
        return;
    }
    pc::Regs r;
    r.SetAH(pc::video::bios::kScrollDown);
    r.SetAL(static_cast<uint8_t>(-lines));
    r.SetBH(attribute);
    r.SetCH(static_cast<uint8_t>(top - 1));
    r.SetCL(0);
    r.SetDH(static_cast<uint8_t>(bottom - 1));
    r.SetDL(kColumns - 1);
    pc::Intr(kVideoInt, r);
}

void ShiftCells(int row, int column, int count) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns || count == 0) return;
    const int width = kColumns - column + 1;
    const int moved = std::max(0, width - std::abs(count));
    uint8_t cells[kColumns * 2];
    uint8_t* const memory = DirectScreenWrite ? AdapterMemory() + ((row - 1) * kColumns + column - 1) * 2 : cells;
    const Position cursor = Cursor();
    if (!DirectScreenWrite)  // read through the BIOS, cell by cell, as a program without the buffer must
        for (int i = 0; i < width; ++i) {
            SetCursor({column - 1 + i, row - 1});
            pc::Regs r;
            r.SetAH(pc::video::bios::kReadCharAttr);
            pc::Intr(kVideoInt, r);
            cells[i * 2] = r.AL();
            cells[i * 2 + 1] = r.AH();
        }
    if (count > 0) {
        std::memmove(memory + (width - moved) * 2, memory, static_cast<size_t>(moved) * 2);
        BlankCells(memory, width - moved);
    } else {
        std::memmove(memory, memory + (width - moved) * 2, static_cast<size_t>(moved) * 2);
        BlankCells(memory + moved * 2, width - moved);
    }
    if (DirectScreenWrite) return;
    for (int i = 0; i < width; ++i) {
        SetCursor({column - 1 + i, row - 1});
        pc::Regs r;
        r.SetAH(pc::video::bios::kWriteCharAttr);
        r.SetAL(cells[i * 2]);
        r.SetBH(0);
        r.SetBL(cells[i * 2 + 1]);
        r.cx = 1;
        pc::Intr(kVideoInt, r);
    }
    SetCursor(cursor);
}

void SetCursorShown(bool shown) {
    constexpr uint16_t kHidden = 0x2000;  // bit 5 of the start line: no cursor
    pc::Regs r;
    r.SetAH(pc::video::bios::kGetCursor);
    r.SetBH(0);
    pc::Intr(kVideoInt, r);
    const uint16_t shape = shown ? r.cx & ~kHidden : r.cx | kHidden;
    r = {};
    r.SetAH(pc::video::bios::kSetCursorShape);
    r.cx = shape;
    pc::Intr(kVideoInt, r);
}

uint8_t StartMode() { return startMode; }
uint8_t StartAttribute() { return startAttribute; }

}  // namespace screen::console
