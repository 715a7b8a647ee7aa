// A screen image as text for the user's terminal: CP437 as UTF-8 and the PC's colours.
#pragma once
#include <string>

#include "tools/riloscreen/screen_image.h"

namespace riloscreen {

// 25 lines, each cell's colours as 24-bit SGR (the VGA palette), blink as SGR 5, reset at each line's end.
std::string TerminalView(const ScreenImage& image);

}  // namespace riloscreen
