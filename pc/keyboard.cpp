#include "pc/keyboard.h"

#include <array>

#include "pc/cpu.h"
#include "pc/program.h"
#include "pc/speaker.h"

namespace pc::keyboard {
namespace {

// A ring as the BIOS keeps it: head is the next word to read, tail the next free one; equal
// means empty, so one word always stays free.
std::array<uint16_t, kBufferWords> buffer{};
int head = 0, tail = 0;
uint8_t shiftFlags = 0;

int Next(int i) { return (i + 1) % kBufferWords; }

uint16_t Take() {
    const uint16_t word = buffer[head];
    head = Next(head);
    return word;
}

void KeyboardBios(Regs& r) {
    switch (r.AH()) {
    case bios::kReadKey:
    case bios::kEnhancedReadKey:
        while (BufferEmpty()) {
            // Ctrl-Break ends a wait with the word 0000h, as the BIOS's break key stores it.
            if (BreakPending()) {
                r.ax = 0;
                return;
            }
            IdlePoint();
        }
        r.ax = Take();
        NoteWork();  // a key taken is the program at work, not polling
        break;
    case bios::kKeyStatus:
    case bios::kEnhancedKeyStatus:
        LoopPoll();
        LoopIdlePoint();
        if (BufferEmpty()) {
            r.flags |= bios::kZeroFlag;
        } else {
            r.flags &= static_cast<uint16_t>(~bios::kZeroFlag);
            r.ax = buffer[head];
        }
        break;
    case bios::kShiftFlags:
    case bios::kEnhancedShiftFlags: r.SetAL(shiftFlags); break;
    default: break;
    }
}

}  // namespace

void PowerOn() {
    head = tail = 0;
    shiftFlags = 0;
    HookInterrupt(bios::kInterrupt, KeyboardBios);
}

bool PushKey(uint8_t character, uint8_t scanCode) {
    if (Next(tail) == head) {
        speaker::Beep();
        return false;
    }
    buffer[tail] = static_cast<uint16_t>(scanCode << 8 | character);
    tail = Next(tail);
    return true;
}

bool BufferEmpty() { return head == tail; }
int Room() { return (head - tail - 1 + kBufferWords) % kBufferWords; }
void ClearBuffer() { head = tail; }

void SetShiftFlags(uint8_t flags) { shiftFlags = flags; }

}  // namespace pc::keyboard
