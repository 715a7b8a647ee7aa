// The frame model laid flat into the window's cells, every overlay composed over the PC's rows:
// for a view that draws cells rather than runs (a page in a browser), the same things as the
// curses view shows, cell for cell.
#pragma once
#include <cstdint>
#include <vector>

#include "host/view/view.h"

namespace host {

struct WindowCell {
    char32_t glyph = U' ';
    uint8_t attribute = 0x07;  // the PC's attribute; for an overlay cell, what it lies over
    bool overlay = false;  // the status line, a notice, the help or the look back's marker
    OverlayLook look = OverlayLook::Plain;  // for an overlay cell
    bool operator==(const WindowCell&) const = default;
};

// `frame` in `window`, row by row (window.rows of window.columns cells); the rows the window has
// below the PC's are blank but for the status line.
void ComposeWindowCells(const FrameModel& frame, WindowSize window, std::vector<WindowCell>& cells);

}  // namespace host
