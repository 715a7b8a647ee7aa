// A screen image as text for the user's terminal: CP437 as UTF-8 and the PC's colours in what
// the terminal offers.
#pragma once
#include <string>

#include "host/presenter.h"
#include "tools/riloscreen/screen_image.h"

namespace riloscreen {

// 25 lines, each cell's colours as SGR in `depth` (24-bit VGA colours, the nearest of 256, the
// sixteen ANSI colours, eight with bold for the bright half, or none), blink as SGR 5, reset at
// each line's end.
std::string TerminalView(const ScreenImage& image, host::ColourDepth depth = host::ColourDepth::Direct);

}  // namespace riloscreen
