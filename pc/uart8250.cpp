#include "pc/uart8250.h"

#include <algorithm>
#include <memory>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/pic.h"

namespace pc::uart {
namespace {
// How far behind a late program may be for its reads to catch up on the characters that
// arrived meanwhile; after a longer pause the line's pace starts afresh.
constexpr uint64_t kCatchUpNs = 20'000'000;
// An idle PC waiting for a paced line's next byte sleeps a little past it, then takes what arrived
// meanwhile at once (well inside the catch-up window): a wake-up for each byte would cost the
// host more than the bytes.
constexpr uint64_t kPacedWakeSlackUs = 10'000;
}

Uart8250::Uart8250(SerialLine* line, int irq, int source) : line_(line), irq_(irq), source_(source) {
    msr_ = ModemLines();
    // The line keeps its own settings until the program programs the port.
    lastFormat_ = Format();
}

LineFormat Uart8250::Format() const {
    LineFormat f;
    f.bitsPerSecond = kClockBps / std::max<uint16_t>(divisor_, 1);
    f.dataBits = 5 + (lcr_ & UART_LCR_WLS);
    if (!(lcr_ & UART_LCR_PEN))
        f.parity = 'N';
    else if (lcr_ & UART_LCR_SP)
        f.parity = (lcr_ & UART_LCR_EPS) ? 'S' : 'M';  // stick parity: EPS picks the bit's value
    else
        f.parity = (lcr_ & UART_LCR_EPS) ? 'E' : 'O';
    f.stopBits = (lcr_ & UART_LCR_STB) ? 2 : 1;
    return f;
}

// Start bit, data bits, parity, stop bits (1.5 with five data bits and STB), in half bits.
uint64_t Uart8250::CharTimeNs() const {
    const int wls = lcr_ & UART_LCR_WLS;
    uint64_t halfBits = 2 + 2 * (5 + wls) + ((lcr_ & UART_LCR_PEN) ? 2 : 0);
    halfBits += (lcr_ & UART_LCR_STB) ? (wls == 0 ? 3 : 4) : 2;
    // A zero divisor would stop the baud generator; count it as 1 so a line is never throttled to nothing.
    const uint64_t divisor = std::max<uint16_t>(divisor_, 1);
    return halfBits * divisor * 1'000'000'000ull / (2ull * kClockBps);
}

uint8_t Uart8250::ModemLines() const {
    if (mcr_ & UART_MCR_LOOP) {
        // Loopback: the modem outputs feed the modem inputs inside the chip.
        uint8_t v = 0;
        if (mcr_ & UART_MCR_RTS) v |= UART_MSR_CTS;
        if (mcr_ & UART_MCR_DTR) v |= UART_MSR_DSR;
        if (mcr_ & UART_MCR_OUT1) v |= UART_MSR_RI;
        if (mcr_ & UART_MCR_OUT2) v |= UART_MSR_DCD;
        return v;
    }
    uint8_t v = 0;
    if (line_->Cts()) v |= UART_MSR_CTS;
    if (line_->Dsr()) v |= UART_MSR_DSR;
    if (line_->Ri()) v |= UART_MSR_RI;
    if (line_->Dcd()) v |= UART_MSR_DCD;
    return v;
}

void Uart8250::UpdateModemStatus() {
    const uint8_t now = ModemLines();
    const uint8_t was = msr_ & UART_MSR_LINES;
    if (now == was) return;
    uint8_t delta = msr_ & UART_MSR_ANY_DELTA;
    const uint8_t changed = now ^ was;
    if (changed & UART_MSR_CTS) delta |= UART_MSR_DCTS;
    if (changed & UART_MSR_DSR) delta |= UART_MSR_DDSR;
    if ((was & UART_MSR_RI) && !(now & UART_MSR_RI)) delta |= UART_MSR_TERI;  // trailing edge only
    if (changed & UART_MSR_DCD) delta |= UART_MSR_DDCD;
    msr_ = static_cast<uint8_t>(now | delta);
    UpdateIrq();
}

void Uart8250::FormatChanged() {
    const LineFormat f = Format();
    if (f.bitsPerSecond == lastFormat_.bitsPerSecond && f.dataBits == lastFormat_.dataBits &&
        f.parity == lastFormat_.parity && f.stopBits == lastFormat_.stopBits)
        return;
    lastFormat_ = f;
    line_->SetFormat(f);
}

// Line status > received data > THRE > modem status, each only while its enable bit is set.
uint8_t Uart8250::PendingInterrupt() const {
    if ((ier_ & UART_IER_ELSI) && (lsr_ & UART_LSR_INT_ANY)) return UART_IIR_RLSI;
    if ((ier_ & UART_IER_ERBFI) && (lsr_ & UART_LSR_DR)) return UART_IIR_RDI;
    if ((ier_ & UART_IER_ETBEI) && thrIpending_) return UART_IIR_THRI;
    if ((ier_ & UART_IER_EDSSI) && (msr_ & UART_MSR_ANY_DELTA)) return UART_IIR_MSI;
    return UART_IIR_NO_INT;
}

// Every change of state ends here; OUT2 gates INTRPT onto the bus.
void Uart8250::UpdateIrq() {
    pic::SetLine(irq_, source_, PendingInterrupt() != UART_IIR_NO_INT && (mcr_ & UART_MCR_OUT2));
}

void Uart8250::SetIrq(int irq) {
    pic::SetLine(irq_, source_, false);
    irq_ = irq;
    UpdateIrq();
}

uint8_t Uart8250::In(uint16_t offset) {
    switch (offset & 7) {
    case UART_RBR:
        if (lcr_ & UART_LCR_DLAB) return static_cast<uint8_t>(divisor_);
        lsr_ &= static_cast<uint8_t>(~UART_LSR_DR);
        UpdateIrq();
        return rbr_;
    case UART_IER:
        if (lcr_ & UART_LCR_DLAB) return static_cast<uint8_t>(divisor_ >> 8);
        return ier_;
    case UART_IIR: {
        const uint8_t iir = PendingInterrupt();
        if (iir == UART_IIR_THRI) {  // reading IIR while it names THRE is what acknowledges it
            thrIpending_ = false;
            UpdateIrq();
        }
        return iir;
    }
    case UART_LCR: return lcr_;
    case UART_MCR: return mcr_;
    case UART_LSR: {
        const uint8_t v = lsr_;
        lsr_ &= static_cast<uint8_t>(~UART_LSR_INT_ANY);
        UpdateIrq();
        return v;
    }
    case UART_MSR: {
        UpdateModemStatus();
        const uint8_t v = msr_;
        msr_ &= UART_MSR_LINES;
        UpdateIrq();
        return v;
    }
    default: return scr_;
    }
}

void Uart8250::Out(uint16_t offset, uint8_t value) {
    switch (offset & 7) {
    case UART_THR:
        if (lcr_ & UART_LCR_DLAB) {
            divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
            return;  // the line learns the rate when DLAB is cleared
        }
        if (mcr_ & UART_MCR_LOOP) {
            if (lsr_ & UART_LSR_DR) lsr_ |= UART_LSR_OE;
            rbr_ = value;
            lsr_ |= UART_LSR_DR;
        } else {
            line_->SendByte(value);
            // A line that can take no more (its far end does not read) leaves the byte in THR
            // until it can: the transmitter waits, as a modem's flow control holds it.
            if (!line_->SendReady()) {
                lsr_ &= static_cast<uint8_t>(~(UART_LSR_THRE | UART_LSR_TEMT));
                return;
            }
        }
        // The line takes the byte at once, so THR is empty again straight away.
        thrIpending_ = true;
        UpdateIrq();
        return;
    case UART_IER: {
        if (lcr_ & UART_LCR_DLAB) {
            divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
            return;
        }
        const uint8_t was = ier_;
        ier_ = value & UART_IER_ALL;
        // A program that arms the receive interrupt has opened the port (its source is its index).
        if ((ier_ & UART_IER_ERBFI) && !(was & UART_IER_ERBFI)) NoteComOpened(source_);
        // Enabling ETBEI while THR is empty raises the THRE interrupt at once, as on the chip.
        if ((ier_ & UART_IER_ETBEI) && !(was & UART_IER_ETBEI) && (lsr_ & UART_LSR_THRE)) thrIpending_ = true;
        if (!(ier_ & UART_IER_ETBEI)) thrIpending_ = false;
        UpdateIrq();
        return;
    }
    case UART_IIR: return;  // FCR on a 16550; the 8250/16450 has no FIFO
    case UART_LCR:
        lcr_ = value;
        if (!(lcr_ & UART_LCR_DLAB)) FormatChanged();
        return;
    case UART_MCR: {
        const uint8_t was = mcr_;
        mcr_ = value & UART_MCR_ALL;
        const uint8_t lines = UART_MCR_DTR | UART_MCR_RTS | UART_MCR_LOOP;
        if ((was ^ mcr_) & lines) {
            // In loopback the outputs are held inactive towards the line.
            const bool loop = mcr_ & UART_MCR_LOOP;
            line_->SetModemControl(!loop && (mcr_ & UART_MCR_DTR), !loop && (mcr_ & UART_MCR_RTS));
        }
        UpdateModemStatus();
        UpdateIrq();
        return;
    }
    case UART_LSR:
    case UART_MSR: return;  // factory test only
    default: scr_ = value; return;
    }
}

bool Uart8250::Tick(uint64_t nowUs) {
    bool active = line_->Poll();
    const uint8_t before = msr_;
    UpdateModemStatus();
    active |= msr_ != before;
    if (!(lsr_ & UART_LSR_THRE) && line_->SendReady()) {
        lsr_ |= UART_LSR_THRE | UART_LSR_TEMT;
        thrIpending_ = true;
        UpdateIrq();
        active = true;
    }
    if (mcr_ & UART_MCR_LOOP) return active;
    // The line waits while RBR holds a byte: nothing is taken off it, so nothing is lost.
    const uint64_t nowNs = nowUs * 1000;
    if (!(lsr_ & UART_LSR_DR) && nowNs >= rxDueNs_ && line_->ByteAvailable()) {
        if (auto byte = line_->TakeByte()) {
            rbr_ = *byte;
            lsr_ |= UART_LSR_DR;
            const uint64_t charNs = CharTimeNs();
            // Characters follow each other at the programmed rate. A program that looks late (the
            // idle wait sleeps in whole milliseconds) catches up on what arrived meanwhile, within
            // a short window, so the rate holds; after a longer pause the line starts afresh.
            rxDueNs_ = std::max(rxDueNs_, nowNs > kCatchUpNs ? nowNs - kCatchUpNs : 0) + charNs;
            UpdateIrq();
            active = true;
        }
    }
    return active;
}

uint64_t Uart8250::NextDueUs() const {
    if ((mcr_ & UART_MCR_LOOP) || (lsr_ & UART_LSR_DR)) return UINT64_MAX;
    const uint64_t rxDueUs = (rxDueNs_ + 999) / 1000;
    if (line_->ByteAvailable()) return rxDueUs <= clock::NowUs() ? rxDueUs : rxDueUs + kPacedWakeSlackUs;
    const uint64_t lineDue = line_->NextDueUs();
    return lineDue == UINT64_MAX ? UINT64_MAX : std::max(lineDue, rxDueUs);
}

// While RBR holds a byte, or before the next character can have arrived in full, the chip
// takes nothing off its line: the idle wait then sleeps until the byte is due. Nor while RTS is
// down: the far end holds its bytes, and its descriptor would end every wait at once.
bool Uart8250::WantsInput(const SerialLine& line) const {
    return &line == line_ && !(mcr_ & UART_MCR_LOOP) && (mcr_ & UART_MCR_RTS) && !(lsr_ & UART_LSR_DR) &&
           clock::NowUs() * 1000 >= rxDueNs_;
}

namespace {
std::array<std::unique_ptr<Uart8250>, 4> fitted;

// A base with no card: it reads FFh as the open bus does, and remembers that the program looked.
struct EmptySlot final : PortDevice {
    int index = 0;
    uint8_t In(uint16_t) override {
        NoteVacantPortReached(index);
        return 0xFF;
    }
    void Out(uint16_t, uint8_t) override { NoteVacantPortReached(index); }
};
std::array<EmptySlot, 4> emptySlots;
}  // namespace

void PowerOn(const std::array<SerialLine*, 4>& lines) {
    for (int i = 0; i < 4; ++i) {
        if (fitted[i]) {
            DetachDevice(fitted[i].get());
            fitted[i].reset();
        }
        if (!lines[i]) {
            emptySlots[i].index = i;
            MapPorts(kBases[i], 8, &emptySlots[i]);
            continue;
        }
        fitted[i] = std::make_unique<Uart8250>(lines[i], kIrqs[i], i);
        MapPorts(kBases[i], 8, fitted[i].get());
        AttachDevice(fitted[i].get());
    }
}

Uart8250* At(int index) { return index >= 0 && index < 4 ? fitted[index].get() : nullptr; }

}  // namespace pc::uart
