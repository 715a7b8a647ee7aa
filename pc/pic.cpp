#include "pc/pic.h"

#include "pc/cpu.h"
#include "pc/ports.h"

namespace pc::pic {
namespace {
constexpr uint8_t kBiosMask = 0xB8;  // timer, keyboard, cascade and floppy enabled, as the BIOS leaves it
}

namespace detail {
uint8_t irr = 0, imr = kBiosMask;
}

namespace {

using detail::imr;
using detail::irr;
uint8_t isr = 0;
bool readIsr = false;  // OCW3 selects which register a read of 20h returns
uint16_t sources[8] = {};

struct Controller final : PortDevice {
    uint8_t In(uint16_t offset) override { return offset == 0 ? (readIsr ? isr : irr) : imr; }
    void Out(uint16_t offset, uint8_t value) override {
        if (offset == 1) {
            imr = value;  // OCW1
            pc::detail::InterruptMayBeWanted();
            return;
        }
        if (value & 0x10) return;  // ICW1: the BIOS programmed us already; re-initialisation is not modelled
        if ((value & 0x18) == 0x08) {  // OCW3: read register select
            if (value & 0x02) readIsr = (value & 0x01) != 0;
            return;
        }
        if (value == kEoi) {  // non-specific EOI clears the highest-priority bit in service
            for (int i = 0; i < 8; ++i) {
                if (isr & (1u << i)) {
                    isr = static_cast<uint8_t>(isr & ~(1u << i));
                    break;
                }
            }
        } else if ((value & 0xE0) == 0x60) {  // specific EOI
            isr = static_cast<uint8_t>(isr & ~(1u << (value & 7)));
        }
    }
} controller;

}  // namespace

void Reset() {
    irr = 0;
    isr = 0;
    imr = kBiosMask;
    readIsr = false;
    pc::detail::InterruptMayBeWanted();
    for (auto& s : sources) s = 0;
    MapPorts(kCommandPort, 2, &controller);
}

void SetLine(int irq, int source, bool level) {
    if (irq < 0 || irq > 7 || source < 0 || source > 15) return;
    const bool before = sources[irq] != 0;
    if (level)
        sources[irq] = static_cast<uint16_t>(sources[irq] | (1u << source));
    else
        sources[irq] = static_cast<uint16_t>(sources[irq] & ~(1u << source));
    const bool after = sources[irq] != 0;
    if (!before && after) {  // the edge latches a request
        irr = static_cast<uint8_t>(irr | (1u << irq));
        pc::detail::InterruptMayBeWanted();
    }
    // A request that falls before the CPU acknowledged it is gone (the real chip would give IRQ7).
    if (before && !after) irr = static_cast<uint8_t>(irr & ~(1u << irq));
}

int PendingIrq() {
    if ((irr & ~imr) == 0) return -1;  // the common case, asked at every touch of the PC
    for (int i = 0; i < 8; ++i) {
        if (isr & (1u << i)) return -1;  // fully nested: this and every lower priority wait
        if ((irr & (1u << i)) && !(imr & (1u << i))) return i;
    }
    return -1;
}

void Acknowledge(int irq) {
    irr = static_cast<uint8_t>(irr & ~(1u << irq));
    isr = static_cast<uint8_t>(isr | (1u << irq));
}

uint8_t Irr() { return irr; }
uint8_t Isr() { return isr; }
uint8_t Imr() { return imr; }

}  // namespace pc::pic
