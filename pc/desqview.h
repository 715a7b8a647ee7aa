// DESQview, when it runs: it answers the DOS test call (AX=2B01h, CX='DE', DX='SQ') and
// INT 10h AH=FEh with the segment of the window's own video buffer, which is then the one shown.
// Without it, plain DOS answers the test call as an invalid date (AL=FFh).
#pragma once
#include <cstdint>

namespace pc::desqview {

// Where the window's buffer lives: away from the adapter's B000h and B800h on purpose, so a
// program that keeps writing the adapter's memory under DESQview shows nothing.
constexpr uint16_t kWindowSegment = 0x9C00;
constexpr uint16_t kVersion = 0x0228;  // DESQview 2.40 answers BX = 0228h

void PowerOn(bool present);

}  // namespace pc::desqview
