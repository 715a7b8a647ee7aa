#include "pc/mouse.h"

#include <algorithm>

#include "pc/cpu.h"

namespace pc::mouse {

int detail::showCount = -1;

namespace {

using detail::showCount;
int x = 0, y = 0;
uint16_t buttons = 0;
Limits limits{0, kVirtualWidth - 1, 0, kVirtualHeight - 1};
CallLog callLog;

void Clamp() {
    x = std::clamp(x, limits.minX, limits.maxX);
    y = std::clamp(y, limits.minY, limits.maxY);
}

// Function 0000h: pointer hidden, centred, full-screen range.
void Reset() {
    showCount = -1;
    limits = {0, kVirtualWidth - 1, 0, kVirtualHeight - 1};
    x = kVirtualWidth / 2;
    y = kVirtualHeight / 2;
}

// Functions 0007h and 0008h take min and max in either order.
void SetRange(int a, int b, int& lo, int& hi) {
    lo = std::min(a, b);
    hi = std::max(a, b);
    Clamp();
}

[[gnu::noinline]] void Answer(Regs& r);

}  // namespace

void detail::Int33(Regs& r) { Answer(r); }

namespace {
using detail::Int33;

void LoggedInt33(Regs& r) {
    callLog(r.ax);
    Answer(r);
}

bool installed = false;  // the driver is on INT 33h
// Puts the variant for the call log in place; a handler hooked above the driver keeps its place.
void Install() {
    SoftwareInterrupt previous = HookInterrupt(kInterrupt, callLog ? LoggedInt33 : Int33);
    auto* plain = previous.target<void (*)(Regs&)>();
    if (previous && !(plain && (*plain == Int33 || *plain == LoggedInt33)))
        HookInterrupt(kInterrupt, std::move(previous));
}

void Answer(Regs& r) {
    if (detail::AnswerShowHide(r)) return;
    const uint16_t function = r.ax;
    switch (function) {
    case 0x0000:
        Reset();
        r.ax = 0xFFFF;
        r.bx = 2;
        break;
    case 0x0003:
        // A polling program reads the mouse in its idle loop: let the PC catch up first.
        LoopPoll();
        LoopIdlePoint();
        r.bx = buttons;
        r.cx = static_cast<uint16_t>(x);
        r.dx = static_cast<uint16_t>(y);
        break;
    case 0x0004:
        x = static_cast<int16_t>(r.cx);
        y = static_cast<int16_t>(r.dx);
        Clamp();
        break;
    case 0x0007: SetRange(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx), limits.minX, limits.maxX); break;
    case 0x0008: SetRange(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx), limits.minY, limits.maxY); break;
    default: break;  // functions these programs never call are left unanswered
    }
}

}  // namespace

void PowerOn(bool present) {
    Reset();
    buttons = 0;
    callLog = nullptr;
    installed = present;
    if (present) HookInterrupt(kInterrupt, detail::Int33);
}

void SetPosition(int newX, int newY) {
    x = newX;
    y = newY;
    Clamp();
}

void SetButtons(uint16_t newButtons) { buttons = newButtons; }
bool PointerShown() { return showCount == 0; }
int PointerColumn0() { return x / kCellPixels; }
int PointerRow0() { return y / kCellPixels; }
int ShowCount() { return showCount; }
int PositionX() { return x; }
int PositionY() { return y; }
Limits CurrentLimits() { return limits; }
void SetCallLog(CallLog log) {
    callLog = std::move(log);
    if (installed) Install();
}

}  // namespace pc::mouse
