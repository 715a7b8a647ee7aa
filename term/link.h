// The serial link as the core calls it: the one place where the two programs' back-ends differ
// in how they are called (the UART back-end remembers its port; every FOSSIL call names one).
#pragma once
#include <cstdint>

#include "term/term.h"

#if RILO_FOSSIL
#include "serial/fossil/fossil_link.h"
#else
#include "serial/uart/uart_link.h"
#endif

namespace term::link {

#if RILO_FOSSIL
inline bool ByteWaiting() { return serial::fossil::ByteWaiting(FossilPort); }
inline uint8_t ReadByte() { return serial::fossil::ReadByte(FossilPort); }
inline void SendByte(uint8_t b) { serial::fossil::SendByte(FossilPort, b); }
inline void SetHardwareFlow(bool on) { serial::fossil::SetHardwareFlow(FossilPort, on); }
#else
inline bool ByteWaiting() { return serial::uart::ByteWaiting(); }
inline uint8_t ReadByte() { return serial::uart::ReadByte(); }
inline void SendByte(uint8_t b) { serial::uart::SendByte(b); }
inline void SetHardwareFlow(bool on) { serial::uart::SetHardwareFlow(on); }
#endif

}  // namespace term::link
