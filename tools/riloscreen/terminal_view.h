// A screen image as text for the user's terminal: CP437 as UTF-8 and the PC's colours in what
// the terminal offers.
#pragma once
#include <string>

#include "host/view/curses/curses_view.h"
#include "host/view/frame.h"
#include "tools/riloscreen/screen_image.h"

namespace riloscreen {

// 25 lines, each cell's colours as SGR in `depth` (24-bit VGA colours, the nearest of 256, the
// sixteen ANSI colours, eight with bold for the bright half, or none), blink as SGR 5, reset at
// each line's end.
std::string TerminalView(const ScreenImage& image, host::ColourDepth depth = host::ColourDepth::Direct);

// Which PC rows a terminal window shows, from its top-left cell: `rows` of them from `topRow0`,
// in at most `columns` columns.
struct WindowFit {
    int topRow0 = 0;
    int rows = 25;
    int columns = 80;
    bool operator==(const WindowFit&) const = default;
};

// What turns a window showing `last` into `now`: the changed cells, each run placed with a
// cursor move, in the same looks as TerminalView; a host's scroll of the whole 25 rows as the
// terminal's own scroll. With `whole`, every shown cell is drawn.
std::string TerminalUpdate(const host::Frame& last, const host::Frame& now, const WindowFit& fit,
                           host::ColourDepth depth, bool whole);

}  // namespace riloscreen
