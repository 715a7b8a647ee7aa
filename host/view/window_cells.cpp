/*
 * Builds the grid of window cells for one frame in layers: blank cells first, then the PC's rows,
 * then the status line, then the overlay runs in their order. A later layer replaces a cell's
 * glyph and marks it as overlay but leaves its attribute alone, so the order of the steps decides
 * what is seen.
 */
#include "host/view/window_cells.h"

#include <algorithm>
#include <string_view>

#include "host/text/cp437.h"
#include "host/view/row_pack.h"

namespace host {
namespace {

// The next character of UTF-8 `text` at `at`, which moves past it; U+FFFD for a broken one.
char32_t NextCharacter(std::string_view text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at++);
    const int more = lead < 0x80             ? 0
                     : (lead & 0xE0) == 0xC0 ? 1
                     : (lead & 0xF0) == 0xE0 ? 2
                     : (lead & 0xF8) == 0xF0 ? 3
                                             : -1;
    if (more < 0) return U'\uFFFD';
    // The lead byte of a longer sequence keeps its low 6 - more bits: E2h, with two bytes to
    // follow, gives 2, and after 94h and 80h the result is U+2500.
    char32_t c = more == 0 ? lead : lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        // The byte that breaks a sequence is not consumed, so the next call starts at it and a
        // good character after a cut one is kept.
        if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return U'\uFFFD';
        c = c << 6 | (byte(at++) & 0x3F);
    }
    return c;
}

void Lay(const OverlayRun& run, WindowSize window, std::vector<WindowCell>& cells) {
    if (run.row0 < 0 || run.row0 >= window.rows) return;
    int column = run.column0;
    for (size_t at = 0; at < run.text.size() && column < window.columns; ++column) {
        const char32_t glyph = NextCharacter(run.text, at);
        // Characters left of the window are still decoded, to keep text and columns in step.
        if (column < 0) continue;
        WindowCell& cell = cells[static_cast<size_t>(run.row0 * window.columns + column)];
        cell.glyph = glyph;
        cell.overlay = true;
        cell.look = run.look;
    }
}

}  // namespace

void ComposeWindowCells(const FrameModel& frame, WindowSize window, std::vector<WindowCell>& cells) {
    cells.assign(static_cast<size_t>(std::max(window.columns, 0) * std::max(window.rows, 0)), WindowCell{});
    for (int r = 0; r < frame.shownRows && r < window.rows; ++r) {
        // The look back's cells begin at the first shown row, so topRow counts only for the live
        // screen.
        const uint8_t* row = frame.lookBack.empty()
                                 ? frame.screen.cells.data() + static_cast<size_t>(frame.topRow + r) * kRowBytes
                                 : frame.lookBack.data() + static_cast<size_t>(r) * kRowBytes;
        for (int column = 0; column < pc::video::kColumns && column < window.columns; ++column) {
            WindowCell& cell = cells[static_cast<size_t>(r * window.columns + column)];
            cell.glyph = Cp437ToUnicode(row[column * 2]);
            cell.attribute = row[column * 2 + 1];
        }
    }
    if (!frame.status.empty()) Lay({pc::video::kRows, 0, frame.status, OverlayLook::Reverse}, window, cells);
    for (const OverlayRun& run : frame.overlay) Lay(run, window, cells);
}

}  // namespace host
