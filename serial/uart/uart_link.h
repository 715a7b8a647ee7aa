// The serial link over an 8250-family UART driven directly: interrupt-driven reception into a
// ring, polled transmission with CTS and XON/XOFF flow control.
#pragma once
#include <cstdint>

namespace serial::uart {

constexpr uint16_t kRingSlots = 1025;
constexpr uint16_t kRingLimit = 1024;

// Module state, shared with the receive interrupt.
extern bool PortOpen;
extern uint16_t PortBase[5];  // indexed by port 1-4
extern uint8_t PortIrq[5];
extern uint8_t ReceiveRing[kRingSlots];
extern volatile uint16_t RingHead;
extern volatile uint16_t RingTail;
extern volatile uint16_t RingCount;
extern volatile bool XoffHeld;
// RTS held low by the receive handler: the ring is three quarters full, and the far end waits
// (as a modem with hardware flow control does) until ReadByte has it down to a quarter.
extern volatile bool RtsHeld;
constexpr uint16_t kRtsDownAt = kRingLimit * 3 / 4;
constexpr uint16_t kRtsUpAt = kRingLimit / 4;
extern bool HardwareFlow;

void StartLink();  // the back-end's start-up: closed, empty ring, flow on, default tables

bool OpenPort(uint16_t port, uint16_t rate);
void ClosePort();
bool ByteWaiting();
uint8_t ReadByte();
void SendByte(uint8_t b);
void SetHardwareFlow(bool on);
bool CarrierPresent();
void ReceiveInterrupt();

}  // namespace serial::uart
