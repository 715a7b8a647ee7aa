#include "pc/ports.h"

#include <array>
#include <utility>
#include <vector>

#include "pc/cpu.h"

namespace pc {
namespace {

struct Mapping {
    PortDevice* device = nullptr;
    uint16_t base = 0;
};
std::array<Mapping, 0x10000> bus;
// What has been mapped since the bus was last cleared, so that clearing it touches those entries
// alone: the table is 1 MiB, of which the pages where no device sits are never made resident.
std::vector<std::pair<uint16_t, uint16_t>> mapped;
PortTrace trace;

// A program that reads one register over and over and gets the same value each time is waiting
// for something outside (CTS, THRE, a host's XON): after this many such reads in a row, each
// further one is a point where the PC may be idle. Far above the 500 reads of a carrier test,
// so a short wait on the chip costs no sleep.
constexpr int kUnchangedReadsBeforeIdle = 1000;
uint16_t lastReadPort = 0;
uint8_t lastReadValue = 0;
int unchangedReads = 0;

}  // namespace

uint8_t inb(uint16_t port) {
    if (unchangedReads >= kUnchangedReadsBeforeIdle && port == lastReadPort)
        IdlePoint();
    else
        Service();
    const Mapping& m = bus[port];
    const uint8_t value = m.device ? m.device->In(static_cast<uint16_t>(port - m.base)) : 0xFF;
    if (port == lastReadPort && value == lastReadValue) {
        if (unchangedReads < kUnchangedReadsBeforeIdle) ++unchangedReads;
    } else {
        lastReadPort = port;
        lastReadValue = value;
        unchangedReads = 0;
    }
    if (trace) trace(false, port, value);
    return value;
}

// A write takes effect first; an interrupt it unmasks or raises is taken at the next boundary.
void outb(uint16_t port, uint8_t value) {
    unchangedReads = 0;
    if (trace) trace(true, port, value);
    const Mapping& m = bus[port];
    if (m.device) m.device->Out(static_cast<uint16_t>(port - m.base), value);
    Service();
}

void MapPorts(uint16_t base, uint16_t count, PortDevice* device) {
    for (uint32_t p = base; p < static_cast<uint32_t>(base) + count && p < bus.size(); ++p) bus[p] = {device, base};
    if (device) mapped.emplace_back(base, count);
}

void UnmapPorts(uint16_t base, uint16_t count) { MapPorts(base, count, nullptr); }

void UnmapAllPorts() {
    for (const auto& [base, count] : mapped) UnmapPorts(base, count);
    mapped.clear();
    unchangedReads = 0;
}

void SetPortTrace(PortTrace t) { trace = std::move(t); }

}  // namespace pc
