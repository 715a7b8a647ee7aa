#include "pc/video.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "pc/cpu.h"
#include "pc/speaker.h"

namespace pc::video {
namespace {

// The adapter's and the video BIOS's whole state, reset at power-on (`state = {}`).
struct State {
    // The MDA has 4 KiB at B000h, the CGA 16 KiB at B800h; both are there so that a program that
    // paints the other adapter's segment writes into memory, as it would on a card with both.
    std::array<uint8_t, 0x4000> colourMemory{};
    std::array<uint8_t, 0x1000> monoMemory{};
    std::map<uint16_t, std::vector<uint8_t>> extraBuffers;
    // The video part of the BIOS data area at 0040h, which programs may read directly.
    std::array<uint8_t, 256> biosData{};
    RowsLeavingWatcher rowsLeavingWatcher = nullptr;
    bool monoAdapter = false;
    uint16_t shown = kColourSegment;
    uint16_t cursorShape = 0x0607;
    bool blinkEnabled = true;  // attribute bit 7 as blink; off, as the bright half of the background (iCE)
} state;

// The BIOS keeps these in its data area.
uint8_t& mode = state.biosData[bda::kVideoMode];
uint8_t& cursorColumn = state.biosData[bda::kCursorColumn];
uint8_t& cursorRow = state.biosData[bda::kCursorRow];

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kNormal = 0x07;

// The BIOS draws into the buffer the user sees: the adapter's, or DESQview's window.
uint8_t* Screen() { return Memory(state.shown); }

void Blank(uint8_t* buffer, size_t bytes, uint8_t attr) {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        buffer[i] = kBlank;
        buffer[i + 1] = attr;
    }
}

// Functions 06h and 07h: scroll the window (top, left)-(bottom, right) by `lines`, 0 = blank it.
void Scroll(bool up, int lines, uint8_t attr, int top, int left, int bottom, int right) {
    bottom = std::min(bottom, kRows - 1);
    right = std::min(right, kColumns - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    uint8_t* s = Screen();
    const size_t width = static_cast<size_t>(right - left + 1) * 2;
    if (width == kColumns * 2) {  // whole rows lie end to end: one move
        MoveRows(s, up ? top : top + lines, up ? top + lines : top, height - lines);
    } else {
        for (int i = 0; i < height - lines; ++i) {
            const int to = up ? top + i : bottom - i;
            const int from = up ? to + lines : to - lines;
            std::memmove(s + (to * kColumns + left) * 2, s + (from * kColumns + left) * 2, width);
        }
    }
    for (int i = 0; i < lines; ++i) {
        const int row = up ? bottom - i : top + i;
        Blank(s + (row * kColumns + left) * 2, width, attr);
    }
}

// Function 0Eh: write as a teletype, the control bytes acting, scrolling in the attribute of
// the cell at the cursor as the BIOS does.
void Teletype(uint8_t ch) {
    switch (ch) {
    case 7: speaker::Beep(); return;
    case 8:
        if (cursorColumn > 0) --cursorColumn;
        return;
    case 13: cursorColumn = 0; return;
    case 10: break;
    default:
        Screen()[(cursorRow * kColumns + cursorColumn) * 2] = ch;
        if (++cursorColumn < kColumns) return;
        cursorColumn = 0;
        break;
    }
    if (++cursorRow < kRows) return;
    cursorRow = kRows - 1;
    Scroll(true, 1, Screen()[(cursorRow * kColumns + cursorColumn) * 2 + 1], 0, 0, kRows - 1, kColumns - 1);
}

void SetMode(uint8_t requested) {
    // Text modes only; graphics modes are beyond these programs. A monochrome adapter knows mode 7 alone.
    if (state.monoAdapter)
        mode = 7;
    else
        mode = (requested <= 3) ? requested : 3;
    state.biosData[bda::kColumns] = kColumns;
    // A window buffer stays shown (DESQview keeps its window across a mode set); otherwise the
    // adapter shows its own memory for the mode.
    if (state.shown == kColourSegment || state.shown == kMonoSegment) state.shown = AdapterSegment();
    Blank(Memory(state.shown), kScreenBytes, kNormal);
    cursorColumn = cursorRow = 0;
    state.cursorShape = state.monoAdapter ? 0x0B0C : 0x0607;
    state.blinkEnabled = true;
}

void VideoBios(Regs& r) {
    switch (r.AH()) {
    case bios::kSetMode: SetMode(r.AL() & 0x7F); break;
    case bios::kSetCursorShape: state.cursorShape = r.cx; break;
    case bios::kPalette:
        if (r.AL() == bios::kToggleBlink) state.blinkEnabled = r.BL() != 0;
        break;
    case bios::kSetCursor:
        if (r.BH() != 0) break;  // one page is all these programs use
        cursorRow = r.DH();  // a position off the screen is kept, and hides the cursor
        cursorColumn = r.DL();
        break;
    case bios::kGetCursor:
        r.SetDH(cursorRow);
        r.SetDL(cursorColumn);
        r.cx = state.cursorShape;
        break;
    case bios::kScrollUp:
    case bios::kScrollDown: Scroll(r.AH() == bios::kScrollUp, r.AL(), r.BH(), r.CH(), r.CL(), r.DH(), r.DL()); break;
    case bios::kReadCharAttr: {
        if (cursorRow >= kRows || cursorColumn >= kColumns) break;
        const uint8_t* p = Screen() + (cursorRow * kColumns + cursorColumn) * 2;
        r.SetAL(p[0]);
        r.SetAH(p[1]);
        break;
    }
    case bios::kWriteCharAttr:
    case bios::kWriteChar: {
        // CX copies from the cursor on, without moving it; the BIOS stops at the screen's end.
        int pos = cursorRow * kColumns + cursorColumn;
        for (uint16_t n = r.cx; n > 0 && pos < kColumns * kRows; --n, ++pos) {
            uint8_t* p = Screen() + pos * 2;
            p[0] = r.AL();
            if (r.AH() == bios::kWriteCharAttr) p[1] = r.BL();
        }
        break;
    }
    case bios::kTeletype:
        if (cursorRow < kRows && cursorColumn < kColumns) Teletype(r.AL());
        break;
    case bios::kGetMode:
        r.SetAL(mode);
        r.SetAH(kColumns);
        r.SetBH(0);
        break;
    default: break;
    }
}

}  // namespace

void PowerOn(bool monochrome) {
    state = {};
    state.monoAdapter = monochrome;
    Blank(state.colourMemory.data(), state.colourMemory.size(), kNormal);
    Blank(state.monoMemory.data(), state.monoMemory.size(), kNormal);
    SetMode(monochrome ? 7 : 3);
    HookInterrupt(bios::kInterrupt, VideoBios);
}

uint8_t* Memory(uint16_t segment) {
    if (segment == kBiosDataSegment) return state.biosData.data();
    if (segment == kColourSegment) return state.colourMemory.data();
    if (segment == kMonoSegment) return state.monoMemory.data();
    const auto it = state.extraBuffers.find(segment);
    return it == state.extraBuffers.end() ? nullptr : it->second.data();
}

void AddBuffer(uint16_t segment, size_t bytes) {
    auto& buffer = state.extraBuffers[segment];
    buffer.assign(std::max(bytes, kScreenBytes), 0);
    Blank(buffer.data(), buffer.size(), kNormal);
}

void MoveRows(uint8_t* buffer, int to, int from, int count) {
    if (count <= 0) return;
    if (state.rowsLeavingWatcher && to == 0 && from > 0 && from + count == kRows && buffer == Screen())
        state.rowsLeavingWatcher(buffer, from);
    std::memmove(buffer + to * kColumns * 2, buffer + from * kColumns * 2, static_cast<size_t>(count) * kColumns * 2);
}

void SetRowsLeavingWatcher(RowsLeavingWatcher watcher) { state.rowsLeavingWatcher = watcher; }

uint16_t ShownSegment() { return state.shown; }
void SetShownSegment(uint16_t segment) {
    if (Memory(segment)) state.shown = segment;
}

uint8_t Mode() { return mode; }
int CursorColumn0() { return cursorColumn; }
int CursorRow0() { return cursorRow; }
// Bit 5 of the start line hides the cursor, as does a position off the screen.
bool BlinkEnabled() { return state.blinkEnabled; }

bool CursorVisible() { return (state.cursorShape & 0x2000) == 0 && cursorRow < kRows && cursorColumn < kColumns; }

uint16_t AdapterSegment() { return mode == 7 ? kMonoSegment : kColourSegment; }

}  // namespace pc::video
