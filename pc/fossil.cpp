#include "pc/fossil.h"

#include <algorithm>

#include "pc/byte_ring.h"
#include "pc/clock.h"
#include "pc/cpu.h"

namespace pc::fossil {
namespace {

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
// Receive-side flow control asks the far end to stop at three quarters full, to go on at a quarter.
constexpr size_t kHighWater = kReceiveBufferSize * 3 / 4;
constexpr size_t kLowWater = kReceiveBufferSize / 4;
// A real driver's buffer fills at the line's rate, so a program that keeps up finds it empty
// between fills and tests its keys even while a host floods. Ours takes what the line holds in
// pieces: the next once the program has found the buffer empty, or a millisecond after the last
// while the program is busy elsewhere. A piece stays under the high-water mark, so a program
// that keeps up never holds the host back.
constexpr size_t kPieceBytes = kReceiveBufferSize / 2;
constexpr uint64_t kPieceIntervalUs = 1000;

struct Port {
    SerialLine* line = nullptr;
    bool active = false;
    uint8_t flow = 0;
    bool xoffReceived = false;  // the far end asked us to stop sending
    bool xoffSent = false;      // we asked the far end to stop
    bool rtsLow = false;        // RTS dropped to hold the far end back
    bool pieceWanted = true;    // the program found the buffer empty: the next piece may come
    uint64_t nextPieceUs = 0;   // when the next piece comes in any case
    ByteRing<kReceiveBufferSize> rx;
    ByteRing<kTransmitBufferSize> tx;
};

std::array<Port, 4> ports;

bool MayTransmit(const Port& p) {
    if ((p.flow & kFlowXonXoffTransmit) && p.xoffReceived) return false;
    if ((p.flow & kFlowCtsRts) && !p.line->Cts()) return false;
    return true;
}

bool PieceAtOnce(const Port& p) { return p.pieceWanted && p.rx.Empty(); }

bool WantsPiece(const Port& p, uint64_t nowUs) {
    return p.active && !p.rx.Full() && (PieceAtOnce(p) || nowUs >= p.nextPieceUs);
}

// Takes the next piece off the line; XON and XOFF obeyed on the way are not the program's.
bool TakePiece(Port& p, uint64_t nowUs) {
    bool moved = false;
    p.nextPieceUs = nowUs + kPieceIntervalUs;
    for (size_t n = 0; n < kPieceBytes && !p.rx.Full() && p.line->ByteAvailable(); ++n) {
        auto b = p.line->TakeByte();
        if (!b) break;
        moved = true;
        if (p.flow & kFlowXonXoffTransmit) {
            if (*b == kXoff) {
                p.xoffReceived = true;
                continue;
            }
            if (*b == kXon) {
                p.xoffReceived = false;
                continue;
            }
        }
        p.rx.Push(*b);
    }
    if (!p.rx.Empty()) p.pieceWanted = false;
    return moved;
}

bool Pump(Port& p) {
    bool moved = p.line->Poll();
    if (!p.active) return moved;
    if (p.line->ByteAvailable()) {
        const uint64_t now = clock::NowUs();
        if (WantsPiece(p, now)) moved |= TakePiece(p, now);
    }
    const size_t held = p.rx.Size();
    if ((p.flow & kFlowXonXoffReceive) && !p.xoffSent && held >= kHighWater) {
        p.line->SendByte(kXoff);
        p.xoffSent = true;
    } else if (p.xoffSent && held <= kLowWater) {
        p.line->SendByte(kXon);
        p.xoffSent = false;
    }
    if ((p.flow & kFlowCtsRts) && !p.rtsLow && held >= kHighWater) {
        p.rtsLow = true;
        p.line->SetModemControl(true, false);
    } else if (p.rtsLow && (held <= kLowWater || !(p.flow & kFlowCtsRts))) {
        p.rtsLow = false;
        p.line->SetModemControl(true, true);
    }
    while (!p.tx.Empty() && MayTransmit(p)) {
        p.line->SendByte(p.tx.Pop());
        moved = true;
    }
    return moved;
}

struct Driver final : Device {
    bool Tick(uint64_t) override {
        bool moved = false;
        for (Port& p : ports)
            if (p.line) moved |= Pump(p);
        return moved;
    }
    uint64_t NextDueUs() const override {
        uint64_t due = UINT64_MAX;
        for (const Port& p : ports) {
            if (!p.line || !p.active || p.rx.Full()) continue;
            uint64_t piece = PieceAtOnce(p) ? 0 : p.nextPieceUs;
            if (!p.line->ByteAvailable()) piece = std::max(piece, p.line->NextDueUs());
            due = std::min(due, piece);
        }
        return due;
    }
    bool WantsInput(const SerialLine& line) const override {
        for (const Port& p : ports)
            if (p.line == &line && WantsPiece(p, clock::NowUs())) return true;
        return false;
    }
} driver;

uint16_t Status(const Port& p) {
    uint8_t ah = 0, al = kStatusAlways;
    if (!p.rx.Empty()) ah |= kStatusRda;
    // Never an overrun: a full buffer leaves the bytes waiting on the line.
    if (!p.tx.Full()) ah |= kStatusThre;
    if (p.tx.Empty()) ah |= kStatusTsre;
    if (p.line->Dcd()) al |= kStatusDcd;
    return static_cast<uint16_t>((ah << 8) | al);
}

// Function 00h's AL: rate in bits 7-5, parity in 4-3, stop bits in 2, length in 1-0.
LineFormat DecodeLineParameters(uint8_t al) {
    static constexpr uint32_t kRates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
    LineFormat f;
    f.bitsPerSecond = kRates[al >> 5];
    const int parity = (al >> 3) & 3;
    f.parity = parity == 1 ? 'O' : parity == 3 ? 'E' : 'N';
    f.stopBits = (al & 0x04) ? 2 : 1;
    f.dataBits = 5 + (al & 0x03);
    return f;
}

// Waits as a resident driver does: servicing the PC, off the CPU when nothing moves.
template <typename Ready>
void WaitFor(Ready ready) {
    while (!ready()) IdlePoint();
}

SoftwareInterrupt previous;

void Serve(Regs& r) {
    const uint8_t fn = r.AH();
    const bool known = fn <= 0x05 || fn == 0x0F;
    if (!known || r.dx > 3 || !ports[r.dx].line) {
        if (previous) previous(r);  // not ours: as a chained TSR, hand it on
        return;
    }
    Port& p = ports[r.dx];
    switch (fn) {
    case 0x00:
        p.line->SetFormat(DecodeLineParameters(r.AL()));
        r.ax = Status(p);
        break;
    case 0x01:
        WaitFor([&p] { return !p.tx.Full(); });
        p.tx.Push(r.AL());
        Pump(p);
        r.ax = Status(p);
        break;
    case 0x02:
        if (p.rx.Empty()) p.pieceWanted = true;
        WaitFor([&p] { return !p.rx.Empty(); });
        r.ax = p.rx.Pop();
        NoteWork();
        Pump(p);  // room again: flow control may let the far end go on
        break;
    case 0x03:
        LoopPoll();
        // A program polling an empty buffer may be idle; one with data waiting is not.
        if (p.rx.Empty()) IdlePoint();
        r.ax = Status(p);
        // Having told the program that nothing waits, the driver takes the next piece.
        if (p.rx.Empty()) p.pieceWanted = true;
        break;
    case 0x04:
        p.active = true;
        p.xoffReceived = false;
        p.line->SetModemControl(true, !p.rtsLow);  // DTR is raised
        r.ax = kSignature;
        r.SetBL(kMaxFunction);
        r.SetBH(kRevision);
        break;
    case 0x05:
        p.active = false;  // DTR is left as it is
        break;
    case 0x0F:
        p.flow = r.AL() & (kFlowXonXoffTransmit | kFlowCtsRts | kFlowXonXoffReceive);
        if (!(p.flow & kFlowXonXoffTransmit)) p.xoffReceived = false;
        Pump(p);
        break;
    }
}

}  // namespace

void PowerOn(const std::array<SerialLine*, 4>& lines) {
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        Port& p = ports[i];
        p.line = lines[i];
        p.active = false;
        p.flow = 0;
        p.xoffReceived = p.xoffSent = p.rtsLow = false;
        p.pieceWanted = true;
        p.rx.Clear();
        p.tx.Clear();
        any |= p.line != nullptr;
    }
    previous = nullptr;
    if (!any) return;
    previous = HookInterrupt(0x14, Serve);
    AttachDevice(&driver);
}

uint8_t FlowByte(int port) { return ports[port & 3].flow; }
bool Active(int port) { return ports[port & 3].active; }

}  // namespace pc::fossil
