// The frame model laid into the window's cells: the PC's rows as glyphs and attributes, the
// status line, notices and marker over them in their looks.
#include "host/view/window_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

std::u32string RowText(const std::vector<WindowCell>& cells, int columns, int row, int from, int count) {
    std::u32string text;
    for (int c = from; c < from + count; ++c) text += cells[static_cast<size_t>(row * columns + c)].glyph;
    return text;
}

TEST(WindowCells, ThePcRowsThenTheStatusAndTheOverlaysOverThem) {
    FrameModel frame;
    for (size_t i = 0; i < frame.screen.cells.size(); i += 2)
        frame.screen.cells[i] = 'a', frame.screen.cells[i + 1] = 0x1E;
    frame.screen.cells[(1 * 80 + 0) * 2] = 0xC9;  // a box corner on the PC's row 2
    frame.topRow = 1;  // rows 2-25 shown, as in 80x24, the status line under them all the same
    frame.shownRows = 24;
    frame.status = "COM1 \u2026";
    frame.overlay.push_back({11, 30, "  Connection closed  ", OverlayLook::ReverseBold});
    std::vector<WindowCell> cells;
    ComposeWindowCells(frame, {82, 26}, cells);
    ASSERT_EQ(cells.size(), 82u * 26u);
    EXPECT_EQ(cells[0], (WindowCell{U'\u2554', 0x1E}));  // CP437 as Unicode, the PC's row 1 at the top
    EXPECT_EQ(cells[80], WindowCell{});  // beyond the PC's 80 columns: blank
    EXPECT_EQ(RowText(cells, 82, 11, 30, 21), U"  Connection closed  ");
    EXPECT_TRUE(cells[11 * 82 + 32].overlay);
    EXPECT_EQ(cells[11 * 82 + 32].look, OverlayLook::ReverseBold);
    EXPECT_EQ(cells[11 * 82 + 32].attribute, 0x1E);  // what it lies over
    EXPECT_EQ(cells[23 * 82], (WindowCell{U'a', 0x1E}));  // the PC's row 25, the last shown
    EXPECT_EQ(cells[24 * 82], WindowCell{});  // under the PC's rows: blank
    EXPECT_EQ(RowText(cells, 82, 25, 0, 6), U"COM1 \u2026");  // the status line, UTF-8 decoded
    EXPECT_EQ(cells[25 * 82].look, OverlayLook::Reverse);

    frame.lookBack.assign(24 * 160, 0);
    frame.lookBack[0] = 'k', frame.lookBack[1] = 0x0C;
    ComposeWindowCells(frame, {82, 26}, cells);
    EXPECT_EQ(cells[0], (WindowCell{U'k', 0x0C}));  // looking back: the kept rows show
}

TEST(WindowCells, AWindowTooSmallHoldsOnlyItsWords) {
    FrameModel frame;
    frame.shownRows = 0;
    frame.overlay.push_back({0, 0, "Needs 80x24", OverlayLook::Plain});
    std::vector<WindowCell> cells;
    ComposeWindowCells(frame, {5, 2}, cells);
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(RowText(cells, 5, 0, 0, 5), U"Needs");  // cut at the window's edge
    EXPECT_EQ(cells[5], WindowCell{});
}

}  // namespace
}  // namespace host
