#include "pc/mouse.h"

#include <algorithm>

#include "pc/cpu.h"

namespace pc::mouse {

detail::State detail::state;

namespace {

using detail::state;

void Clamp() {
    state.x = std::clamp(state.x, state.limits.minX, state.limits.maxX);
    state.y = std::clamp(state.y, state.limits.minY, state.limits.maxY);
}

// Function 0000h: pointer hidden, centred, full-screen range.
void Reset() {
    state.showCount = -1;
    state.limits = {0, kVirtualWidth - 1, 0, kVirtualHeight - 1};
    state.x = kVirtualWidth / 2;
    state.y = kVirtualHeight / 2;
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
    state.callLog(r.ax);
    Answer(r);
}

// Puts the variant for the call log in place; a handler hooked above the driver keeps its place.
void Install() {
    SoftwareInterrupt previous = HookInterrupt(kInterrupt, state.callLog ? LoggedInt33 : Int33);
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
        r.bx = state.buttons;
        r.cx = static_cast<uint16_t>(state.x);
        r.dx = static_cast<uint16_t>(state.y);
        break;
    case 0x0004:
        state.x = static_cast<int16_t>(r.cx);
        state.y = static_cast<int16_t>(r.dx);
        Clamp();
        break;
    case 0x0007:
        SetRange(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx), state.limits.minX, state.limits.maxX);
        break;
    case 0x0008:
        SetRange(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx), state.limits.minY, state.limits.maxY);
        break;
    default: break;  // functions these programs never call are left unanswered
    }
}

}  // namespace

void PowerOn(bool present) {
    state = {};
    Reset();
    state.installed = present;
    if (present) HookInterrupt(kInterrupt, detail::Int33);
}

void SetPosition(int newX, int newY) {
    state.x = newX;
    state.y = newY;
    Clamp();
}

void SetButtons(uint16_t newButtons) { state.buttons = newButtons; }
bool PointerShown() { return state.showCount == 0; }
int PointerColumn0() { return state.x / kCellPixels; }
int PointerRow0() { return state.y / kCellPixels; }
int ShowCount() { return state.showCount; }
int PositionX() { return state.x; }
int PositionY() { return state.y; }
Limits CurrentLimits() { return state.limits; }
void SetCallLog(CallLog log) {
    state.callLog = std::move(log);
    if (state.installed) Install();
}

}  // namespace pc::mouse
