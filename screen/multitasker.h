// The multitasker service: whether DESQview runs, and which text buffer the terminal paints into.
#pragma once
#include <cstdint>

namespace screen::multitasker {

extern bool DESQviewPresent;

void StartMultitasker();  // start-up: one DetectDESQview

// DESQview answers DOS's set-date call with CX='DE', DX='SQ' itself; DOS says AL=FFh.
bool DetectDESQview();
// B000h in mode 7, else B800h; under DESQview the segment of its window's buffer.
uint16_t VideoSegment();

}  // namespace screen::multitasker
