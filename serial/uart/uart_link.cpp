#include "serial/uart/uart_link.h"

#include "pc/cpu.h"
#include "pc/pic.h"
#include "pc/ports.h"
#include "pc/uart8250.h"

namespace serial::uart {

bool PortOpen = false;
uint16_t PortBase[5] = {};
uint8_t PortIrq[5] = {};
uint8_t ReceiveRing[kRingSlots] = {};
volatile uint16_t RingHead = 0;
volatile uint16_t RingTail = 0;
volatile uint16_t RingCount = 0;
volatile bool XoffHeld = false;
volatile bool RtsHeld = false;
bool HardwareFlow = true;

namespace {

using namespace pc::uart;  // the 8250's register offsets and bits
using pc::pic::kCommandPort;
using pc::pic::kDataPort;
using pc::pic::kEoi;

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr uint8_t kModemControlOn = UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2;  // 0Bh
constexpr uint8_t kModemControlHold = UART_MCR_DTR | UART_MCR_OUT2;  // 09h: RTS down
constexpr int kCarrierReads = 500;

constexpr uint16_t kDefaultBase[5] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr uint8_t kDefaultIrq[5] = {0, 4, 3, 4, 3};

uint16_t OpenNumber = 0;
uint16_t Base = 0;
uint8_t Irq = 0;
uint8_t SavedIer = 0;
uint8_t SavedMcr = 0;
uint8_t SavedMask = 0;
pc::IsrEntry SavedVector = nullptr;

// Lines 0 and 1 are the timer and the keyboard, and 8 and up are not on the first 8259: a port
// given one of those keeps its own line rather than taking over a system device or none at all.
uint8_t UsableIrq(uint16_t port) {
    const uint8_t n = PortIrq[port];
    return (n >= 2 && n <= 7) ? n : kDefaultIrq[port];
}

}  // namespace

void StartLink() {
    PortOpen = false;
    RingHead = 0;
    RingTail = 0;
    RingCount = 0;
    XoffHeld = false;
    RtsHeld = false;
    HardwareFlow = true;
    for (int i = 0; i < 5; ++i) {
        PortBase[i] = kDefaultBase[i];
        PortIrq[i] = kDefaultIrq[i];
    }
}

bool OpenPort(uint16_t port, uint16_t rate) {
    if (PortOpen) ClosePort();
    if (port < 1 || port > 4) return false;
    OpenNumber = port;
    Base = PortBase[port];

    SavedIer = pc::inb(Base + UART_IER);
    SavedMcr = pc::inb(Base + UART_MCR);

    pc::outb(Base + UART_IER, 0x00);
    if (pc::inb(Base + UART_IER) != 0) return false;  // nothing answers; the 0 written stays

    pc::outb(Base + UART_IER, UART_IER_ERBFI);
    pc::outb(Base + UART_MCR, kModemControlOn);

    Irq = UsableIrq(port);
    SavedVector = pc::GetIntVec(static_cast<uint8_t>(pc::pic::kBaseVector + Irq));
    pc::SetIntVec(static_cast<uint8_t>(pc::pic::kBaseVector + Irq), ReceiveInterrupt);

    pc::cli();
    SavedMask = pc::inb(kDataPort);
    pc::outb(kDataPort, static_cast<uint8_t>(SavedMask & ~(1u << Irq)));
    pc::sti();

    for (uint16_t offset = UART_RBR; offset <= UART_LSR; ++offset) (void)pc::inb(Base + offset);

    pc::outb(kCommandPort, kEoi);

    pc::cli();
    const uint8_t lcr = pc::inb(Base + UART_LCR);
    pc::outb(Base + UART_LCR, lcr | UART_LCR_DLAB);
    const uint16_t divisor = static_cast<uint16_t>(kClockBps / rate);
    pc::outb(Base + UART_DLL, static_cast<uint8_t>(divisor & 0xFF));
    pc::outb(Base + UART_DLM, static_cast<uint8_t>(divisor >> 8));
    pc::outb(Base + UART_LCR, lcr & static_cast<uint8_t>(~UART_LCR_DLAB));
    pc::sti();

    PortOpen = true;
    return true;
}

void ClosePort() {
    if (!PortOpen) return;
    pc::outb(Base + UART_MCR, SavedMcr);
    pc::outb(Base + UART_IER, SavedIer);
    pc::cli();
    pc::outb(kDataPort, SavedMask);
    pc::sti();
    pc::SetIntVec(static_cast<uint8_t>(pc::pic::kBaseVector + Irq), SavedVector);
    PortOpen = false;
    pc::outb(kCommandPort, kEoi);
}

bool ByteWaiting() { return RingCount != 0; }

uint8_t ReadByte() {
    const uint8_t b = ReceiveRing[RingTail];
    RingTail = RingTail >= kRingLimit ? 0 : static_cast<uint16_t>(RingTail + 1);
    RingCount = static_cast<uint16_t>(RingCount - 1);  // one decrement; the handler only ever adds
    if (RtsHeld && RingCount <= kRtsUpAt) {
        RtsHeld = false;
        pc::outb(Base + UART_MCR, kModemControlOn);
    }
    return b;
}

void SendByte(uint8_t b) {
    // RTS goes up with the byte even while the ring is held: a modem whose CTS follows RTS must
    // let it go. The handler holds the far end again at the next byte it stores.
    pc::outb(Base + UART_MCR, kModemControlOn);
    if (HardwareFlow)
        while (!(pc::inb(Base + UART_MSR) & UART_MSR_CTS)) {}
    while (!(pc::inb(Base + UART_LSR) & UART_LSR_THRE)) {}
    while (XoffHeld && CarrierPresent()) {}
    pc::cli();
    pc::outb(Base + UART_THR, b);
    pc::sti();
}

void SetHardwareFlow(bool on) { HardwareFlow = on; }

bool CarrierPresent() {
    for (int i = 0; i < kCarrierReads; ++i)
        if (pc::inb(Base + UART_MSR) & UART_MSR_DCD) return true;
    return false;
}

void ReceiveInterrupt() {
    pc::sti();
    if (RingCount >= kRingLimit) {
        // The byte is lost, but RBR is still read: it lowers the UART's request, so that the
        // next byte raises a fresh edge and reception goes on once ReadByte has made room.
        (void)pc::inb(Base + UART_RBR);
    } else {
        const uint8_t b = pc::inb(Base + UART_RBR);
        if (b == kXoff) {
            XoffHeld = true;
        } else if (b == kXon) {
            XoffHeld = false;
        } else {
            XoffHeld = false;
            ReceiveRing[RingHead] = b;
            RingHead = RingHead >= kRingLimit ? 0 : static_cast<uint16_t>(RingHead + 1);
            RingCount = static_cast<uint16_t>(RingCount + 1);
            // Before the ring can overflow, the far end is held: a bell's pause, a board page
            // read from the file, lose nothing of what the host sends meanwhile.
            if (RingCount >= kRtsDownAt) {
                RtsHeld = true;
                pc::outb(Base + UART_MCR, kModemControlHold);
            }
        }
    }
    pc::cli();
    pc::outb(kCommandPort, kEoi);
}

}  // namespace serial::uart
