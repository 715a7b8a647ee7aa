// The first 8259A programmable interrupt controller as the PC's BIOS leaves it: edge-triggered,
// fully nested, base vector 8, mask register (OCW1) at 21h, non-specific EOI (OCW2 20h) at 20h.
#pragma once
#include <cstdint>

namespace pc::pic {

constexpr uint16_t kCommandPort = 0x20;  // OCW2/OCW3, ICW1
constexpr uint16_t kDataPort = 0x21;  // OCW1: interrupt mask register
constexpr uint8_t kEoi = 0x20;  // OCW2: non-specific end of interrupt
constexpr uint8_t kBaseVector = 0x08;

void Reset();  // IMR as the BIOS leaves it (timer, keyboard, cascade enabled; the rest masked)

// A device drives `irq` from source `source` (0..15); the line is the OR of its sources. A
// low-to-high change latches a request in IRR that waits while the line is masked.
void SetLine(int irq, int source, bool level);

namespace detail {
constexpr uint8_t kBiosMask = 0xB8;  // timer, keyboard, cascade and floppy enabled, as the BIOS leaves it
// The controller's registers and its lines' sources, reset whole at power-on (`state = {}`).
struct State {
    uint8_t irr = 0;
    uint8_t imr = kBiosMask;
    uint8_t isr = 0;
    bool readIsr = false;  // OCW3 selects which register a read of 20h returns
    uint16_t sources[8] = {};
};
extern State state;
}  // namespace detail
// Whether any request waits unmasked: the question the CPU asks at every touch, so it is asked here.
inline bool AnyUnmaskedRequest() { return (detail::state.irr & ~detail::state.imr) != 0; }
// The highest-priority request that is unmasked and not blocked by one in service; -1 for none.
int PendingIrq();
// The CPU's acknowledge: moves `irq` from IRR to ISR.
void Acknowledge(int irq);

uint8_t Irr();
uint8_t Isr();
uint8_t Imr();

}  // namespace pc::pic
