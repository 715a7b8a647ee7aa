// The PC's sixteen colours and their nearest equals in the colour sets terminals offer.
#pragma once
#include <cstdint>

namespace host {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The VGA's text-mode colours, 0 black to 15 white (6 is brown, not dark yellow).
Rgb VgaColour(int pc);
// The ANSI colour number of PC colour `pc` (the PC counts blue, green, red; ANSI red, green, blue).
int AnsiColour(int pc);
// The nearest colour of xterm's 256: the 6x6x6 cube or the grey ramp.
int Nearest256(Rgb colour);

}  // namespace host
