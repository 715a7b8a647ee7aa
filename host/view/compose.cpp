/*
 * Builds the frame model that a view draws from the PC's screen, the kept rows and the overlay's
 * state. ComposeModel resets the model, then has helpers append runs to model.overlay; the curses
 * view draws these in order, so the notice covers the help. ComposeShortNotice must come after
 * ComposeModel, which would clear its run and repaint row.
 */
#include "host/view/compose.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace host {
namespace {

// The kept rows, then the live screen under them, from `back` rows above the live view's top.
void ComposeLookBack(const ShownScreen& shown, const Scrollback& kept, size_t back, size_t mostBack,
                     FrameModel& model) {
    const size_t rows = kept.Size();
    // Kept rows and live screen count as one list, the screen's first row at index `rows`. `back`
    // must not exceed mostBack, or the unsigned difference wraps. With 100 kept rows, mostBack 101
    // and back 3, top is 98: two kept rows, then the screen from its row 0.
    const size_t top = mostBack - back;
    model.lookBack.resize(static_cast<size_t>(shown.shownRows) * kRowBytes);
    for (int r = 0; r < shown.shownRows; ++r) {
        const size_t index = top + static_cast<size_t>(r);
        uint8_t* to = model.lookBack.data() + static_cast<size_t>(r) * kRowBytes;
        if (index < rows)
            kept.Read(index, to);
        else
            std::memcpy(to, shown.screen.cells.data() + (index - rows) * kRowBytes, kRowBytes);
    }
    const std::string marker = ScrollbackMarker(back, mostBack, shown.boardMode);
    model.overlay.push_back({0, std::max(0, pc::video::kColumns - static_cast<int>(marker.size())),
                             marker.substr(0, pc::video::kColumns), OverlayLook::ReverseBold});
}

// The help in a box over the PC's screen, as tall as its lines.
void ComposeHelp(const ShownScreen& shown, const StatusInfo& status, FrameModel& model) {
    const std::vector<std::string> lines = HelpLines(status, shown.boardMode);
    const int columns = shown.window.columns;
    const int width = std::min(columns, pc::video::kColumns - 2);
    // Two rows more than the text, for a blank one above and below. Where fewer rows are shown,
    // the last help lines drop out: 16 lines in 24 rows give height 18 and top 3.
    const int height = std::min(static_cast<int>(lines.size()) + 2, shown.shownRows);
    const int top = std::max(0, (shown.shownRows - height) / 2), left = (columns - width) / 2;
    for (int r = 0; r < height; ++r) {
        std::string text = r == 0 || r == height - 1 || r - 1 >= static_cast<int>(lines.size())
                               ? std::string()
                               : "  " + lines[static_cast<size_t>(r - 1)];
        if (static_cast<int>(text.size()) > width) text.resize(static_cast<size_t>(width));
        // Padded to the full width so that the box hides the PC's cells beside the text too.
        text.resize(static_cast<size_t>(width), ' ');
        model.overlay.push_back({top + r, left, std::move(text), OverlayLook::Reverse});
    }
}

// The notice in a box of its own in the middle of the window, over the PC's screen.
void ComposeNotice(const ShownScreen& shown, const std::string& notice, FrameModel& model) {
    const int columns = shown.window.columns;
    const int width = std::min<int>(static_cast<int>(notice.size()) + 4, columns);
    const int row = shown.shownRows / 2 - 1, column = (columns - width) / 2;
    const std::string blank(static_cast<size_t>(width), ' ');
    std::string text = "  " + notice.substr(0, static_cast<size_t>(std::max(0, width - 4))) + "  ";
    text.resize(std::min(text.size(), static_cast<size_t>(std::max(width, 0))));
    model.overlay.push_back({row, column, blank, OverlayLook::ReverseBold});
    model.overlay.push_back({row + 1, column, std::move(text), OverlayLook::ReverseBold});
    model.overlay.push_back({row + 2, column, blank, OverlayLook::ReverseBold});
}

}  // namespace

void ComposeModel(const ShownScreen& shown, const Overlay& overlay, const Scrollback& kept, size_t mostBack,
                  const StatusInfo& status, bool statusChanged, FrameModel& model) {
    model.screen = shown.screen;
    model.topRow = shown.topRow;
    model.shownRows = shown.shownRows;
    model.whole = shown.whole;
    model.lookBack.clear();
    model.overlay.clear();
    model.status.clear();
    model.statusChanged = false;
    model.cursorShown = false;
    model.repaintRow0 = -1;
    if (shown.shownRows == 0) {  // what a window too small says, once at each change
        if (!shown.whole) return;
        const std::vector<std::string> lines = TooSmallLines(shown.window.columns, shown.window.rows);
        for (size_t i = 0; i < lines.size() && static_cast<int>(i) < shown.window.rows; ++i)
            model.overlay.push_back({static_cast<int>(i), 0, lines[i], OverlayLook::Plain});
        return;
    }
    if (overlay.Back() > 0) ComposeLookBack(shown, kept, overlay.Back(), mostBack, model);
    // The status line takes the row under the PC's last, so the window needs more than kRows. A
    // whole draw erases the old line, so it then counts as changed whatever the caller says.
    if (shown.window.rows > pc::video::kRows) {
        model.status = StatusLineText(status, shown.window.columns);
        model.statusChanged = statusChanged || shown.whole;
    }
    if (overlay.Help()) ComposeHelp(shown, status, model);
    if (!overlay.Notice().empty()) ComposeNotice(shown, overlay.Notice(), model);
    const int cursorRow = shown.screen.cursorRow0 - shown.topRow;
    model.cursorShown = overlay.Back() == 0 && !overlay.Help() && shown.screen.cursorVisible && cursorRow >= 0 &&
                        cursorRow < shown.shownRows;
    // Kept within the shown rows even when hidden, since the curses view moves there all the same.
    // The return above ensures shownRows is not 0, which would turn the range upside down.
    model.cursorRow0 = std::clamp(cursorRow, 0, shown.shownRows - 1);
    model.cursorColumn0 = shown.screen.cursorColumn0;
}

void ComposeShortNotice(const ShownScreen& shown, const std::string& notice, bool repaint, FrameModel& model) {
    // Just under ComposeNotice's box: with 24 shown rows that takes rows 11 to 13, and this row
    // 14.
    const int row = std::min(shown.shownRows / 2 + 2, shown.shownRows - 1);
    // Set before the check for an empty notice, because one that went away leaves its row to be
    // redrawn. The row is the PC's, hence topRow; whole draws and look-backs put out every shown
    // cell anyway.
    if (repaint && !shown.whole && model.lookBack.empty()) model.repaintRow0 = shown.topRow + row;
    if (notice.empty()) return;
    const int columns = shown.window.columns;
    const int width = std::min<int>(static_cast<int>(notice.size()) + 2, columns);
    std::string text = " " + notice.substr(0, static_cast<size_t>(std::max(0, width - 2))) + " ";
    text.resize(std::min(text.size(), static_cast<size_t>(std::max(width, 0))));
    model.overlay.push_back({row, (columns - width) / 2, std::move(text), OverlayLook::Reverse});
}

}  // namespace host
