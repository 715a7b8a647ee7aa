// The I/O port bus. Devices map ranges of ports; a port with nothing on the bus reads FFh.
#pragma once
#include <cstdint>
#include <functional>

namespace pc {

struct PortDevice {
    virtual ~PortDevice() = default;
    virtual uint8_t In(uint16_t offset) = 0;
    virtual void Out(uint16_t offset, uint8_t value) = 0;
};

// Every access services the PC, as interrupts fall between instructions: a read sees what
// arrived before it, a write's effects are taken up right after it.
uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);

void MapPorts(uint16_t base, uint16_t count, PortDevice* device);
void UnmapPorts(uint16_t base, uint16_t count);
void UnmapAllPorts();

// Tests watch the program's port traffic in order: (write?, port, value).
using PortTrace = std::function<void(bool isWrite, uint16_t port, uint8_t value)>;
void SetPortTrace(PortTrace trace);

}  // namespace pc
