#include "pc/pic.h"

#include "pc/cpu.h"
#include "pc/ports.h"

namespace pc::pic {
detail::State detail::state;

namespace {

using detail::state;

struct Controller final : PortDevice {
    uint8_t In(uint16_t offset) override { return offset == 0 ? (state.readIsr ? state.isr : state.irr) : state.imr; }
    void Out(uint16_t offset, uint8_t value) override {
        if (offset == 1) {
            state.imr = value;  // OCW1
            pc::detail::InterruptMayBeWanted();
            return;
        }
        if (value & 0x10) return;  // ICW1: the BIOS programmed us already; re-initialisation is not modelled
        if ((value & 0x18) == 0x08) {  // OCW3: read register select
            if (value & 0x02) state.readIsr = (value & 0x01) != 0;
            return;
        }
        if (value == kEoi) {  // non-specific EOI clears the highest-priority bit in service
            for (int i = 0; i < 8; ++i) {
                if (state.isr & (1u << i)) {
                    state.isr = static_cast<uint8_t>(state.isr & ~(1u << i));
                    break;
                }
            }
        } else if ((value & 0xE0) == 0x60) {  // specific EOI
            state.isr = static_cast<uint8_t>(state.isr & ~(1u << (value & 7)));
        }
    }
} controller;

}  // namespace

void Reset() {
    state = {};
    pc::detail::InterruptMayBeWanted();
    MapPorts(kCommandPort, 2, &controller);
}

void SetLine(int irq, int source, bool level) {
    if (irq < 0 || irq > 7 || source < 0 || source > 15) return;
    const bool before = state.sources[irq] != 0;
    if (level)
        state.sources[irq] = static_cast<uint16_t>(state.sources[irq] | (1u << source));
    else
        state.sources[irq] = static_cast<uint16_t>(state.sources[irq] & ~(1u << source));
    const bool after = state.sources[irq] != 0;
    if (!before && after) {  // the edge latches a request
        state.irr = static_cast<uint8_t>(state.irr | (1u << irq));
        pc::detail::InterruptMayBeWanted();
    }
    // A request that falls before the CPU acknowledged it is gone (the real chip would give IRQ7).
    if (before && !after) state.irr = static_cast<uint8_t>(state.irr & ~(1u << irq));
}

int PendingIrq() {
    if ((state.irr & ~state.imr) == 0) return -1;  // the common case, asked at every touch of the PC
    for (int i = 0; i < 8; ++i) {
        if (state.isr & (1u << i)) return -1;  // fully nested: this and every lower priority wait
        if ((state.irr & (1u << i)) && !(state.imr & (1u << i))) return i;
    }
    return -1;
}

void Acknowledge(int irq) {
    state.irr = static_cast<uint8_t>(state.irr & ~(1u << irq));
    state.isr = static_cast<uint8_t>(state.isr | (1u << irq));
}

uint8_t Irr() { return state.irr; }
uint8_t Isr() { return state.isr; }
uint8_t Imr() { return state.imr; }

}  // namespace pc::pic
