/*
 * Each operation loads a function number into AX and raises INT 33h through one helper; StartMouse
 * records in MousePresent whether the reset found a driver.
 */
#include "screen/mouse.h"

#include "pc/cpu.h"

namespace screen::mouse {
namespace {

constexpr uint8_t kMouseInterrupt = 0x33;

pc::Regs Call(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Regs r;
    r.ax = function;
    r.cx = cx;
    r.dx = dx;
    pc::Intr(kMouseInterrupt, r);
    return r;
}

}  // namespace

bool MousePresent = false;

void StartMouse() { MousePresent = MouseReset() == 0xFFFF; }

uint16_t MouseReset() { return Call(0x0000).ax; }
void MouseShow() { Call(0x0001); }
void MouseHide() { Call(0x0002); }

uint16_t MouseRead(uint16_t& column, uint16_t& row) {
    const pc::Regs r = Call(0x0003);
    // A cell is 8 units wide and high: x 639 gives 79 + 1 = column 80.
    column = static_cast<uint16_t>((r.cx >> 3) + 1);
    row = static_cast<uint16_t>((r.dx >> 3) + 1);
    return r.bx;
}

void MouseSetLimits() {
    Call(0x0007, 0, 639);
    Call(0x0008, 0, 199);
}

}  // namespace screen::mouse
