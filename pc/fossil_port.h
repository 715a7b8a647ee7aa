// The FOSSIL driver's port state, and the two calls a terminal makes for every byte it draws
// (status, receive) answered from it where they are made while its buffer holds plenty.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/byte_ring.h"
#include "pc/fossil.h"
#include "pc/fossil_fill.h"
#include "pc/regs.h"
#include "pc/serial_line.h"
#include "pc/touch.h"

namespace pc::fossil::detail {

// Below this the buffer is topped up from the line at a status call (fossil_fill.h).
using fill::kTopUpBelow;

struct Port {
    SerialLine* line = nullptr;
    bool active = false;
    uint8_t flow = 0;
    bool xoffReceived = false;  // the far end asked us to stop sending
    bool xoffSent = false;  // we asked the far end to stop
    bool rtsLow = false;  // RTS dropped to hold the far end back
    bool dry = false;  // letting the buffer run dry until the program finds it empty
    size_t sinceDry = 0;  // bytes taken since it last ran dry
    uint64_t dryDueUs = 0;  // when it runs dry next in any case
    uint64_t lastReadUs = 0;  // when the program was last seen taking bytes
    bool readSinceFill = false;  // it took a byte since the driver last looked
    uint8_t lastTaken = 0;  // the last byte put into the buffer
    bool escHeld = false;  // an ESC taken off the line, kept back for its follower
    uint64_t escHeldUs = 0;
    bool dcd = false;  // carrier as the line last showed it
    // The status but for its data-waiting bit, kept as the transmit buffer and carrier change:
    // a program asks for it before every byte it reads.
    uint16_t otherStatus = 0;
    ByteRing<kReceiveBufferSize> rx;
    ByteRing<kTransmitBufferSize> tx;
};

extern std::array<Port, 4> ports;

// INT 14h as installed.
void Serve(Regs& r);

// Status and receive while the buffer holds plenty: true when answered. Everything else
// (topping up, idling, flow control, the loop's start) takes the long road through Serve.
[[gnu::always_inline]] inline bool AnswerFromBuffer(Regs& r) {
    if (r.dx > 3) return false;
    // Only a port with a line ever holds received bytes: a held byte answers for the line.
    Port& p = ports[r.dx];
    const uint8_t fn = r.AH();
    if (fn == 0x03 && p.rx.Size() > kTopUpBelow && LoopStarted()) {
        r.ax = static_cast<uint16_t>(p.otherStatus | kStatusRda << 8);
        return true;
    }
    if (fn == 0x02 && !p.rx.Empty() && !p.xoffSent && !p.rtsLow) {
        r.ax = p.rx.Pop();
        p.readSinceFill = true;
        NoteWork();
        return true;
    }
    return false;
}

}  // namespace pc::fossil::detail
