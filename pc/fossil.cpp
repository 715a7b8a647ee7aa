#include "pc/fossil.h"

#include <algorithm>
#include <cstring>

#include "pc/byte_ring.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/fossil_fill.h"
#include "pc/machine.h"

namespace pc::fossil {

std::array<detail::Port, 4> detail::ports;

namespace {

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
// Receive-side flow control asks the far end to stop at three quarters full, to go on at a quarter.
constexpr size_t kHighWater = kReceiveBufferSize * 3 / 4;
constexpr size_t kLowWater = kReceiveBufferSize / 4;

using fill::kEsc;
using fill::kTopUpBelow;

using detail::Port;
using detail::ports;

bool MayTransmit(const Port& p) {
    if (!p.line->SendReady()) return false;
    if ((p.flow & kFlowXonXoffTransmit) && p.xoffReceived) return false;
    if ((p.flow & kFlowCtsRts) && !p.line->Cts()) return false;
    return true;
}

// Takes what the line holds into the buffer; XON and XOFF obeyed on the way are not the program's.
bool Fill(Port& p) {
    if (!p.active || p.dry) return false;
    const bool lineHasMore = p.line->ByteAvailable();
    if (!lineHasMore && !p.escHeld) return false;
    const uint64_t now = clock::NowUs();
    if (lineHasMore && p.readSinceFill) {
        p.readSinceFill = false;
        p.lastReadUs = now;
    }
    const fill::Plan plan = fill::PlanFill({now, p.rx.Size(), lineHasMore, p.escHeld, p.escHeldUs, p.lastReadUs});
    if (plan.step == fill::Step::Nothing) return false;
    if (plan.step == fill::Step::EscAlone) {  // the follower has not come: the ESC goes on alone
        p.escHeld = false;
        p.rx.Push(kEsc);
        p.lastTaken = kEsc;
        return true;
    }
    const size_t upTo = plan.upTo;
    uint8_t piece[kReceiveBufferSize];
    size_t n = 0;
    if (p.escHeld && p.rx.Size() < upTo) {
        piece[n++] = kEsc;
        p.escHeld = false;
    }
    if (p.rx.Size() + n < upTo) n += p.line->TakeBytes(piece + n, upTo - p.rx.Size() - n);
    const bool took = n > 0;
    if (n > 0 && fill::HoldsEsc(piece[n - 1], p.escHeld, p.line->ByteAvailable())) {
        --n;
        p.escHeld = true;
        p.escHeldUs = now;
    }
    p.sinceDry += n;
    if (!(p.flow & kFlowXonXoffTransmit)) {
        p.rx.PushBytes(piece, n);
        if (n > 0) p.lastTaken = piece[n - 1];
    } else {
        // XON and XOFF are rare in a stream: copy the runs between them whole.
        const uint8_t* at = piece;
        const uint8_t* const end = piece + n;
        while (at < end) {
            const auto* xon = static_cast<const uint8_t*>(std::memchr(at, kXon, static_cast<size_t>(end - at)));
            const auto* xoff = static_cast<const uint8_t*>(std::memchr(at, kXoff, static_cast<size_t>(end - at)));
            const uint8_t* flow = !xon ? xoff : !xoff ? xon : std::min(xon, xoff);
            const uint8_t* runEnd = flow ? flow : end;
            p.rx.PushBytes(at, static_cast<size_t>(runEnd - at));
            if (runEnd > at) p.lastTaken = runEnd[-1];
            if (!flow) break;
            p.xoffReceived = *flow == kXoff;
            at = flow + 1;
        }
    }
    if (fill::RunsDry(p.sinceDry, p.dryDueUs, p.lastTaken, now)) p.dry = true;
    return took;
}

// The program has been told that nothing waits: the buffer fills again.
void EndDryRun(Port& p) {
    p.dry = false;
    p.sinceDry = 0;
    p.dryDueUs = clock::NowUs() + kUsBetweenDryRuns;
}

// Works out the status bits that do not depend on received data.
void NoteStatus(Port& p) {
    uint8_t ah = 0, al = kStatusAlways;
    // Never an overrun: a full buffer leaves the bytes waiting on the line.
    if (!p.tx.Full()) ah |= kStatusThre;
    if (p.tx.Empty()) ah |= kStatusTsre;
    if (p.dcd) al |= kStatusDcd;
    p.otherStatus = static_cast<uint16_t>((ah << 8) | al);
}

bool Pump(Port& p) {
    bool moved = p.line->Poll();
    const bool hungUp = p.dcd && !p.line->Dcd();
    p.dcd = p.line->Dcd();  // the status, asked for every byte a program reads, shows this
    // A call's end ends its flow control: the far end's XOFF must not hold the next call's bytes
    // (or a modem's commands) for ever.
    if (hungUp) p.xoffReceived = false;
    if (!p.active) {
        NoteStatus(p);
        return moved;
    }
    moved |= Fill(p);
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
    NoteStatus(p);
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
            if (!p.line || !p.active || p.dry || p.rx.Full()) continue;
            const bool lineHasMore = p.line->ByteAvailable();
            const fill::Look look{0, p.rx.Size(), lineHasMore, p.escHeld, p.escHeldUs, p.lastReadUs};
            due = std::min(due, fill::NextFillUs(look, lineHasMore ? UINT64_MAX : p.line->NextDueUs()));
        }
        return due;
    }
    bool WantsInput(const SerialLine& line) const override {
        for (const Port& p : ports)
            if (p.line == &line && p.active && !p.dry && !p.rx.Full() && !p.rtsLow) return true;
        return false;
    }
} driver;

inline uint16_t Status(const Port& p) {
    return static_cast<uint16_t>(p.otherStatus | (p.rx.Empty() ? 0 : kStatusRda << 8));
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
std::array<uint32_t, 4> lockedRates{};  // 0: the rate follows function 00h

// Function 02h: receive with wait.
void Receive(Port& p, Regs& r) {
    if (p.rx.Empty()) EndDryRun(p);  // a program waiting for a byte takes it as it comes
    WaitFor([&p] { return !p.rx.Empty(); });
    r.ax = p.rx.Pop();
    p.readSinceFill = true;
    NoteWork();
    if (p.xoffSent || p.rtsLow) Pump(p);  // room again: flow control may let the far end go on
}

// Function 03h: status.
void StatusRequest(Port& p, Regs& r) {
    LoopPoll();
    if (p.rx.Size() <= kTopUpBelow && !p.dry) {  // what has arrived shows in the status
        if (p.rx.Empty() && !p.line->ByteAvailable()) p.line->Poll();
        Fill(p);
    }
    // A program polling an empty buffer may be idle; one with data waiting is not.
    if (p.rx.Empty()) LoopIdlePoint();
    r.ax = Status(p);
    if (p.rx.Empty()) EndDryRun(p);
}

[[gnu::noinline]] void ServeOther(Regs& r);

}  // namespace

void detail::Serve(Regs& r) {
    if (!AnswerFromBuffer(r)) ServeOther(r);
}

namespace {

void ServeOther(Regs& r) {
    const uint8_t fn = r.AH();
    const bool known = fn <= 0x05 || fn == 0x0F;
    if (!known || r.dx > 3 || !ports[r.dx].line) {
        if (known && r.dx <= 3) NoteVacantPortReached(r.dx);
        if (previous) previous(r);  // not ours: as a chained TSR, hand it on
        return;
    }
    Port& p = ports[r.dx];
    switch (fn) {
    case 0x02: Receive(p, r); break;
    case 0x03: StatusRequest(p, r); break;
    case 0x00: {
        LineFormat f = DecodeLineParameters(r.AL());
        if (lockedRates[r.dx]) f.bitsPerSecond = lockedRates[r.dx];
        p.line->SetFormat(f);
        r.ax = Status(p);
        break;
    }
    case 0x01:
        WaitFor([&p] { return !p.tx.Full(); });
        p.tx.Push(r.AL());
        Pump(p);
        r.ax = Status(p);
        break;
    case 0x04:
        NoteComOpened(r.dx);
        p.active = true;
        EndDryRun(p);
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

void LockRate(int port, uint32_t bitsPerSecond) { lockedRates[port & 3] = bitsPerSecond; }

void PowerOn(const std::array<SerialLine*, 4>& lines) {
    lockedRates = {};
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        Port& p = ports[i];
        p = Port{};  // every field as at power-on: none can be forgotten
        p.line = lines[i];
        p.dcd = p.line && p.line->Dcd();
        NoteStatus(p);
        any |= p.line != nullptr;
    }
    // With no line at all the driver serves nothing: every call goes on down the chain, as
    // to no driver, and is only noted.
    previous = HookInterrupt(kInterrupt, detail::Serve);
    if (any) AttachDevice(&driver);
}

uint8_t FlowByte(int port) { return ports[port & 3].flow; }
bool Active(int port) { return ports[port & 3].active; }

}  // namespace pc::fossil
