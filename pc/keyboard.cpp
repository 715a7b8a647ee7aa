// Placeholder until the keyboard lands.
#include "pc/keyboard.h"

namespace pc::keyboard {
void PowerOn() {}
bool PushKey(uint8_t, uint8_t) { return false; }
bool BufferEmpty() { return true; }
void ClearBuffer() {}
}  // namespace pc::keyboard
