#include "serial/uart/uart_link.h"

#include "pc/cpu.h"
#include "pc/ports.h"

namespace serial::uart {

bool PortOpen = false;
uint16_t PortBase[5] = {};
uint8_t PortIrq[5] = {};
uint8_t ReceiveRing[kRingSlots] = {};
volatile uint16_t RingHead = 0;
volatile uint16_t RingTail = 0;
volatile uint16_t RingCount = 0;
volatile bool XoffHeld = false;
bool HardwareFlow = true;

namespace {

constexpr uint16_t kPicCommand = 0x20;
constexpr uint16_t kPicMask = 0x21;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr uint8_t kModemControlOn = 0x0B;  // DTR + RTS + OUT2
constexpr uint8_t kReceivedDataOnly = 0x01;
constexpr uint8_t kLineStatusThre = 0x20;
constexpr uint8_t kModemStatusCts = 0x10;
constexpr uint8_t kModemStatusDcd = 0x80;
constexpr uint8_t kDivisorLatch = 0x80;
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

    SavedIer = pc::inb(Base + 1);
    SavedMcr = pc::inb(Base + 4);

    pc::outb(Base + 1, 0x00);
    if (pc::inb(Base + 1) != 0) return false;  // nothing answers; the 0 written stays

    pc::outb(Base + 1, kReceivedDataOnly);
    pc::outb(Base + 4, kModemControlOn);

    Irq = UsableIrq(port);
    SavedVector = pc::GetIntVec(static_cast<uint8_t>(8 + Irq));
    pc::SetIntVec(static_cast<uint8_t>(8 + Irq), ReceiveInterrupt);

    pc::cli();
    SavedMask = pc::inb(kPicMask);
    pc::outb(kPicMask, static_cast<uint8_t>(SavedMask & ~(1u << Irq)));
    pc::sti();

    for (uint16_t offset = 0; offset <= 5; ++offset) (void)pc::inb(Base + offset);

    pc::outb(kPicCommand, kEndOfInterrupt);

    pc::cli();
    const uint8_t lcr = pc::inb(Base + 3);
    pc::outb(Base + 3, lcr | kDivisorLatch);
    const uint16_t divisor = static_cast<uint16_t>(115200u / rate);
    pc::outb(Base + 0, static_cast<uint8_t>(divisor & 0xFF));
    pc::outb(Base + 1, static_cast<uint8_t>(divisor >> 8));
    pc::outb(Base + 3, lcr & static_cast<uint8_t>(~kDivisorLatch));
    pc::sti();

    PortOpen = true;
    return true;
}

void ClosePort() {
    if (!PortOpen) return;
    pc::outb(Base + 4, SavedMcr);
    pc::outb(Base + 1, SavedIer);
    pc::cli();
    pc::outb(kPicMask, SavedMask);
    pc::sti();
    pc::SetIntVec(static_cast<uint8_t>(8 + Irq), SavedVector);
    PortOpen = false;
    pc::outb(kPicCommand, kEndOfInterrupt);
}

bool ByteWaiting() { return RingCount != 0; }

uint8_t ReadByte() {
    const uint8_t b = ReceiveRing[RingTail];
    RingTail = RingTail >= kRingLimit ? 0 : static_cast<uint16_t>(RingTail + 1);
    RingCount = static_cast<uint16_t>(RingCount - 1);  // one decrement; the handler only ever adds
    return b;
}

void SendByte(uint8_t b) {
    pc::outb(Base + 4, kModemControlOn);
    if (HardwareFlow)
        while (!(pc::inb(Base + 6) & kModemStatusCts)) {}
    while (!(pc::inb(Base + 5) & kLineStatusThre)) {}
    while (XoffHeld && CarrierPresent()) {}
    pc::cli();
    pc::outb(Base + 0, b);
    pc::sti();
}

void SetHardwareFlow(bool on) { HardwareFlow = on; }

bool CarrierPresent() {
    for (int i = 0; i < kCarrierReads; ++i)
        if (pc::inb(Base + 6) & kModemStatusDcd) return true;
    return false;
}

void ReceiveInterrupt() {
    pc::sti();
    if (RingCount >= kRingLimit) {
        // The byte is lost, but RBR is still read: it lowers the UART's request, so that the
        // next byte raises a fresh edge and reception goes on once ReadByte has made room.
        (void)pc::inb(Base + 0);
    } else {
        const uint8_t b = pc::inb(Base + 0);
        if (b == kXoff) {
            XoffHeld = true;
        } else if (b == kXon) {
            XoffHeld = false;
        } else {
            XoffHeld = false;
            ReceiveRing[RingHead] = b;
            RingHead = RingHead >= kRingLimit ? 0 : static_cast<uint16_t>(RingHead + 1);
            RingCount = static_cast<uint16_t>(RingCount + 1);
        }
    }
    pc::cli();
    pc::outb(kPicCommand, kEndOfInterrupt);
}

}  // namespace serial::uart
