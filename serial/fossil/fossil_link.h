// The serial link over a FOSSIL driver: every operation is one INT 14h call naming the port.
#pragma once
#include <cstdint>

namespace serial::fossil {

bool OpenPort(uint16_t port);
void SetBaudRate(uint16_t port, uint32_t rate);
void SetHardwareFlow(uint16_t port, bool on);
bool ByteWaiting(uint16_t port);
uint8_t ReadByte(uint16_t port);
void SendByte(uint16_t port, uint8_t b);
void ClosePort(uint16_t port);

}  // namespace serial::fossil
