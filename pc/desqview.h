// DESQview, when it runs: it answers the DOS test call (AX=2B01h, CX='DE', DX='SQ') and
// INT 10h AH=FEh with the segment of the window's own video buffer, which is then the one shown.
#pragma once
#include <cstdint>

namespace pc::desqview {

void PowerOn(bool present);

}  // namespace pc::desqview
