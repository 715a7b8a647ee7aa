// The mouse service: a thin layer over a Microsoft-compatible driver on INT 33h, handing out
// 1-based text cells. Callers test MousePresent before every other call.
#pragma once
#include <cstdint>

namespace screen::mouse {

extern bool MousePresent;

void StartMouse();  // start-up: MouseReset, MousePresent when the driver answers FFFFh

uint16_t MouseReset();
void MouseShow();
void MouseHide();
// The driver's button word (bit 0 left, 1 right, 2 middle); the pointer's cell in column and row.
uint16_t MouseRead(uint16_t& column, uint16_t& row);
void MouseSetLimits();  // the whole 80x25 screen: 0-639 by 0-199

}  // namespace screen::mouse
