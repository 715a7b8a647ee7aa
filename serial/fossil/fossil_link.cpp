/*
 * Turns each link operation into one INT 14h request with the function in AH and the port in DX.
 * No state is kept here, so callers pass the port every time. OpenPort comes first, since it tells
 * whether a driver answers at all.
 */
#include "serial/fossil/fossil_link.h"

#include "pc/cpu.h"
#include "pc/regs.h"

namespace serial::fossil {
namespace {

constexpr uint8_t kFossilInterrupt = 0x14;
constexpr uint16_t kSignature = 0x1954;
constexpr uint8_t kFlowOn = 0x0B;  // XON/XOFF both ways + CTS/RTS
constexpr uint8_t kFlowOff = 0x09;  // XON/XOFF both ways
constexpr uint8_t kOtherRate = 0x63;

struct RateCode {
    uint32_t rate;
    uint8_t code;
};
// Bits 7-5 pick the rate; bits 4-0 are always 00011b: 8 data bits, 1 stop bit, no parity.
constexpr RateCode kRateCodes[] = {{300, 0x43},  {600, 0x63},  {1200, 0x83},  {2400, 0xA3},
                                   {4800, 0xC3}, {9600, 0xE3}, {19200, 0x03}, {38400, 0x23}};

// Only fills the registers; the caller adds AL or BX where needed and raises the interrupt itself.
pc::Regs Call(uint8_t function, uint16_t port) {
    pc::Regs r;
    r.SetAH(function);
    r.dx = port;
    return r;
}

}  // namespace

bool OpenPort(uint16_t port) {
    pc::Regs r = Call(0x04, port);
    r.bx = 0;
    pc::Intr(kFossilInterrupt, r);
    return r.ax == kSignature;
}

void SetBaudRate(uint16_t port, uint32_t rate) {
    uint8_t code = kOtherRate;
    // For 2400 the match gives A3h: 101b in the rate bits, then 00011b.
    for (const RateCode& rc : kRateCodes)
        if (rc.rate == rate) code = rc.code;
    pc::Regs r = Call(0x00, port);
    r.SetAL(code);
    pc::Intr(kFossilInterrupt, r);
}

void SetHardwareFlow(uint16_t port, bool on) {
    pc::Regs r = Call(0x0F, port);
    r.SetAL(on ? kFlowOn : kFlowOff);
    pc::Intr(kFossilInterrupt, r);
}

bool ByteWaiting(uint16_t port) {
    pc::Regs r = Call(0x03, port);
    pc::Intr(kFossilInterrupt, r);
    // Bit 0 of the status in AH is set while received data waits in the driver's buffer.
    return (r.AH() & 0x01) != 0;
}

uint8_t ReadByte(uint16_t port) {
    pc::Regs r = Call(0x02, port);
    pc::Intr(kFossilInterrupt, r);
    return r.AL();
}

void SendByte(uint16_t port, uint8_t b) {
    pc::Regs r = Call(0x01, port);
    r.SetAL(b);
    pc::Intr(kFossilInterrupt, r);
}

void ClosePort(uint16_t port) {
    pc::Regs r = Call(0x05, port);
    pc::Intr(kFossilInterrupt, r);
}

}  // namespace serial::fossil
