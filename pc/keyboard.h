// The BIOS keyboard: its type-ahead buffer of (scan code, character) words and INT 16h.
#pragma once
#include <cstdint>

namespace pc::keyboard {

void PowerOn();
// Stores a keystroke as the keyboard interrupt would; false (and a beep) when the buffer is full.
bool PushKey(uint8_t character, uint8_t scanCode);
bool BufferEmpty();
void ClearBuffer();

}  // namespace pc::keyboard
