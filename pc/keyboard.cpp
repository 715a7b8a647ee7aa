#include "pc/keyboard.h"

#include <array>

#include "pc/cpu.h"
#include "pc/program.h"
#include "pc/speaker.h"

namespace pc::keyboard {
namespace {

// The keyboard's whole state, reset at power-on (`state = {}`).
struct State {
    // A ring as the BIOS keeps it: head is the next word to read, tail the next free one; equal
    // means empty, so one word always stays free.
    std::array<uint16_t, kBufferWords> buffer{};
    int head = 0, tail = 0;
    uint8_t shiftFlags = 0;
} state;

int Next(int i) { return (i + 1) % kBufferWords; }

uint16_t Take() {
    const uint16_t word = state.buffer[state.head];
    state.head = Next(state.head);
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
            r.ax = state.buffer[state.head];
        }
        break;
    case bios::kShiftFlags:
    case bios::kEnhancedShiftFlags: r.SetAL(state.shiftFlags); break;
    default: break;
    }
}

}  // namespace

void PowerOn() {
    state = {};
    HookInterrupt(bios::kInterrupt, KeyboardBios);
}

bool PushKey(uint8_t character, uint8_t scanCode) {
    if (Next(state.tail) == state.head) {
        speaker::Beep();
        return false;
    }
    state.buffer[state.tail] = static_cast<uint16_t>(scanCode << 8 | character);
    state.tail = Next(state.tail);
    return true;
}

bool BufferEmpty() { return state.head == state.tail; }
int Room() { return (state.head - state.tail - 1 + kBufferWords) % kBufferWords; }
void ClearBuffer() { state.head = state.tail; }

void SetShiftFlags(uint8_t flags) { state.shiftFlags = flags; }

}  // namespace pc::keyboard
