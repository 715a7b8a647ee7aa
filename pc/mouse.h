// A Microsoft-compatible mouse driver on INT 33h: its show count, position in virtual pixels
// (8 per text cell) and button word. The presenter feeds it from the user's terminal.
#pragma once
#include <cstdint>
#include <functional>

#include "pc/regs.h"

namespace pc::mouse {

constexpr uint8_t kInterrupt = 0x33;

constexpr int kVirtualWidth = 640;  // an 80x25 text screen in virtual pixels
constexpr int kVirtualHeight = 200;
constexpr int kCellPixels = 8;

// Installs the driver on INT 33h when `present`; without it INT 33h answers nothing.
void PowerOn(bool present);
void SetPosition(int x, int y);  // virtual pixels, clamped to the driver's limits
void SetButtons(uint16_t buttons);
bool PointerShown();  // the driver's show count is 0
int PointerColumn0();  // the pointer's text cell, 0-based
int PointerRow0();

// The driver's internals as a test sees them.
int ShowCount();  // 0 shown, below 0 hidden
int PositionX();
int PositionY();
struct Limits {
    int minX, maxX, minY, maxY;
};
Limits CurrentLimits();
// Every INT 33h call the driver answers, by its function number (AX on entry).
using CallLog = std::function<void(uint16_t function)>;
void SetCallLog(CallLog log);

namespace detail {
// The driver's whole state, reset at power-on (`state = {}`); the show count is read where a
// terminal's per-byte calls are made.
struct State {
    int showCount = -1;  // 0 shown, below 0 hidden
    int x = 0, y = 0;
    uint16_t buttons = 0;
    Limits limits{0, kVirtualWidth - 1, 0, kVirtualHeight - 1};
    CallLog callLog;
    bool installed = false;  // the driver is on INT 33h
};
extern State state;
// INT 33h as installed.
void Int33(Regs& r);
// A terminal hides and shows the pointer around every host byte it draws: those two are
// answered where they are called; true when answered. A call log, while set, sees them all.
[[gnu::always_inline]] inline bool AnswerShowHide(Regs& r) {
    if (r.ax == 0x0002) {
        --state.showCount;
        return true;
    }
    if (r.ax == 0x0001) {
        if (state.showCount < 0) ++state.showCount;
        return true;
    }
    return false;
}
}  // namespace detail

}  // namespace pc::mouse
