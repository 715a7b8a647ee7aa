#include "pc/ports.h"

#include <array>

#include "pc/cpu.h"

namespace pc {
namespace {

struct Mapping {
    PortDevice* device = nullptr;
    uint16_t base = 0;
};
std::array<Mapping, 0x10000> bus;
PortTrace trace;

}  // namespace

uint8_t inb(uint16_t port) {
    Service();
    const Mapping& m = bus[port];
    const uint8_t value = m.device ? m.device->In(static_cast<uint16_t>(port - m.base)) : 0xFF;
    if (trace) trace(false, port, value);
    return value;
}

// A write takes effect first; an interrupt it unmasks or raises is taken at the next boundary.
void outb(uint16_t port, uint8_t value) {
    if (trace) trace(true, port, value);
    const Mapping& m = bus[port];
    if (m.device) m.device->Out(static_cast<uint16_t>(port - m.base), value);
    Service();
}

void MapPorts(uint16_t base, uint16_t count, PortDevice* device) {
    for (uint32_t p = base; p < static_cast<uint32_t>(base) + count && p < bus.size(); ++p) bus[p] = {device, base};
}

void UnmapPorts(uint16_t base, uint16_t count) { MapPorts(base, count, nullptr); }

void UnmapAllPorts() { bus.fill({}); }

void SetPortTrace(PortTrace t) { trace = std::move(t); }

}  // namespace pc
