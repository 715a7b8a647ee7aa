// A FOSSIL revision 5 driver on INT 14h, serving each port whose line can be reached.
#pragma once
#include <array>
#include <cstdint>

#include "pc/serial_line.h"

namespace pc::fossil {

constexpr uint8_t kInterrupt = 0x14;
constexpr uint16_t kSignature = 0x1954;  // AX after a successful function 04h
constexpr uint8_t kRevision = 5;
constexpr uint8_t kMaxFunction = 0x0F;

// Function 0Fh's flow byte.
constexpr uint8_t kFlowXonXoffTransmit = 0x01;  // obey XON/XOFF from the far end when sending
constexpr uint8_t kFlowCtsRts = 0x02;  // CTS/RTS handshaking
constexpr uint8_t kFlowXonXoffReceive = 0x08;  // send XON/XOFF to protect the receive buffer

// Status bits (functions 00h, 01h, 03h).
constexpr uint8_t kStatusRda = 0x01;  // AH: characters in the input buffer
constexpr uint8_t kStatusOverrun = 0x02;  // AH: input buffer overrun
constexpr uint8_t kStatusThre = 0x20;  // AH: output buffer not full
constexpr uint8_t kStatusTsre = 0x40;  // AH: output buffer empty
constexpr uint8_t kStatusAlways = 0x08;  // AL: always set
constexpr uint8_t kStatusDcd = 0x80;  // AL: carrier detect

constexpr size_t kReceiveBufferSize = 4096;
constexpr size_t kTransmitBufferSize = 1024;
// While a host floods, the receive buffer runs dry (its status says nothing waits) at least once
// in so many bytes or so much time, so that a polling program gets to its keys.
constexpr size_t kBytesBetweenDryRuns = 256 * 1024;
constexpr uint64_t kUsBetweenDryRuns = 1'000;

// Loads the driver on INT 14h. It serves each port that has a line; a call for any other is
// handed on down the chain, so with no line at all the program finds no driver.
void PowerOn(const std::array<SerialLine*, 4>& lines);

// Locks a port's rate, as FOSSIL drivers could: function 00h then sets the framing alone, the
// line staying at `bitsPerSecond` (0 unlocks). Powering on unlocks every port.
void LockRate(int port, uint32_t bitsPerSecond);

// For tests: the flow byte a port was last given, and whether it is initialised.
uint8_t FlowByte(int port);
bool Active(int port);

}  // namespace pc::fossil
