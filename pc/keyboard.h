// The BIOS keyboard: its type-ahead buffer of (scan code, character) words and INT 16h.
#pragma once
#include <cstdint>
#include <functional>

namespace pc::keyboard {

// The type-ahead buffer of the BIOS data area: 16 words, one always left free, so 15 keys.
constexpr int kBufferWords = 16;

void PowerOn();
// Stores a keystroke as the keyboard interrupt would; false (and a beep) when the buffer is full.
bool PushKey(uint8_t character, uint8_t scanCode);
bool BufferEmpty();
// Keystrokes stored since power-on: a driver that keeps the program busy sees when a new one comes.
uint32_t KeysStored();
// How many more keystrokes the buffer takes now (0 to 15).
int Room();
void ClearBuffer();

// The shift state INT 16h AH=02h reports (bit 0 right shift ... bit 3 Alt), set by the host.
void SetShiftFlags(uint8_t flags);

// INT 16h and its functions, by AH; the enhanced keyboard's three answer as the first three.
namespace bios {
constexpr uint8_t kInterrupt = 0x16;
constexpr uint8_t kReadKey = 0x00;
constexpr uint8_t kKeyStatus = 0x01;
constexpr uint8_t kShiftFlags = 0x02;
constexpr uint8_t kEnhancedReadKey = 0x10;
constexpr uint8_t kEnhancedKeyStatus = 0x11;
constexpr uint8_t kEnhancedShiftFlags = 0x12;
constexpr uint16_t kZeroFlag = 0x0040;  // set by kKeyStatus when no key waits
}  // namespace bios

// Scan codes of the keys the programs look for and the terminal sends, as the BIOS reports them.
namespace scan {
constexpr uint8_t kEscape = 0x01;
constexpr uint8_t kBackspace = 0x0E;
constexpr uint8_t kTab = 0x0F;
constexpr uint8_t kEnter = 0x1C;
constexpr uint8_t kAltX = 0x2D;
constexpr uint8_t kAltJ = 0x24;
constexpr uint8_t kAltC = 0x2E;  // the presenter's capture
constexpr uint8_t kAltH = 0x23;  // the presenter's help
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kPageUp = 0x49;
constexpr uint8_t kPageDown = 0x51;
constexpr uint8_t kInsert = 0x52;
constexpr uint8_t kDelete = 0x53;
constexpr uint8_t kF1 = 0x3B;  // F1 to F10 are 3Bh to 44h
constexpr uint8_t kF11 = 0x85;
constexpr uint8_t kF12 = 0x86;
constexpr uint8_t kAlt1 = 0x78;  // Alt-1 .. Alt-9, then Alt-0, Alt-minus, Alt-equals
}  // namespace scan

}  // namespace pc::keyboard
