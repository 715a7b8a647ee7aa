// A Microsoft-compatible mouse driver on INT 33h: its show count, position in virtual pixels
// (8 per text cell) and button word. The presenter feeds it from the user's terminal.
#pragma once
#include <cstdint>

namespace pc::mouse {

void PowerOn(bool present);
void SetPosition(int x, int y);  // virtual pixels, clamped to the driver's limits
void SetButtons(uint16_t buttons);
bool PointerShown();             // the driver's show count is 0
int PointerColumn0();            // the pointer's text cell, 0-based
int PointerRow0();

}  // namespace pc::mouse
