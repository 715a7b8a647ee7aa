// The frame model of a draw: the status line where there is a row for it, the look back's rows
// and marker, the help and the notice in the middle of the window, the cursor where it shows.
#include "host/view/compose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/view/key_queue.h"
#include "pc/keyboard.h"

namespace host {
namespace {

Frame Screen(char fill) {
    Frame frame;
    for (size_t i = 0; i < frame.cells.size(); i += 2)
        frame.cells[i] = static_cast<uint8_t>(fill), frame.cells[i + 1] = 7;
    frame.cursorRow0 = 24;
    frame.cursorColumn0 = 3;
    frame.cursorVisible = true;
    return frame;
}

StatusInfo Status() {
    StatusInfo info;
    info.port = "COM1";
    info.line = "telnet:bbs.example:23";
    info.carrier = true;
    return info;
}

TEST(ComposeModel, TheLiveScreenWithAndWithoutARowForTheStatus) {
    const Frame screen = Screen('x');
    Overlay overlay;
    Scrollback kept(10);
    FrameModel model;
    ComposeModel({screen, {80, 26}, 0, 25, true}, overlay, kept, 0, Status(), false, model);
    EXPECT_EQ(model.status, StatusLineText(Status(), 80));
    EXPECT_TRUE(model.statusChanged);  // a whole draw draws it too
    EXPECT_TRUE(model.overlay.empty());
    EXPECT_TRUE(model.lookBack.empty());
    EXPECT_TRUE(model.cursorShown);
    EXPECT_EQ(model.cursorRow0, 24);
    EXPECT_EQ(model.cursorColumn0, 3);

    // 80x24: rows 2-25 while the cursor is on row 25, no status line.
    ComposeModel({screen, {80, 24}, 1, 24, false}, overlay, kept, 1, Status(), true, model);
    EXPECT_TRUE(model.status.empty());
    EXPECT_EQ(model.cursorRow0, 23);
    EXPECT_TRUE(model.cursorShown);
}

TEST(ComposeModel, AWindowTooSmallSaysSoOnceAndShowsNoCursor) {
    const Frame screen = Screen('x');
    Overlay overlay;
    Scrollback kept(10);
    FrameModel model;
    ComposeModel({screen, {40, 10}, 0, 0, true}, overlay, kept, 0, Status(), true, model);
    ASSERT_FALSE(model.overlay.empty());
    EXPECT_EQ(model.overlay[0].text, TooSmallLines(40, 10)[0]);
    EXPECT_FALSE(model.cursorShown);
    EXPECT_TRUE(model.status.empty());
    ComposeModel({screen, {40, 10}, 0, 0, false}, overlay, kept, 0, Status(), true, model);
    EXPECT_TRUE(model.overlay.empty());  // said at the change only
}

TEST(ComposeModel, TheLookBackGivesTheKeptRowsThenTheLiveScreenAndItsMarker) {
    const Frame screen = Screen('x');
    Scrollback kept(10);
    std::array<uint8_t, kRowBytes> row{};
    for (char c : std::string("ab")) {
        for (size_t i = 0; i < row.size(); i += 2) row[i] = static_cast<uint8_t>(c), row[i + 1] = 0x1E;
        kept.Add(row.data());
    }
    Overlay overlay;
    overlay.Key({0, pc::keyboard::scan::kPageUp}, 25, 2);  // two rows back: all there is
    ASSERT_EQ(overlay.Back(), 2u);
    FrameModel model;
    ComposeModel({screen, {80, 25}, 0, 25, true}, overlay, kept, 2, Status(), false, model);
    ASSERT_EQ(model.lookBack.size(), 25 * kRowBytes);
    EXPECT_EQ(model.lookBack[0], 'a');
    EXPECT_EQ(model.lookBack[kRowBytes], 'b');
    EXPECT_EQ(model.lookBack[2 * kRowBytes], 'x');
    EXPECT_EQ(model.lookBack[1], 0x1E);
    ASSERT_EQ(model.overlay.size(), 1u);
    EXPECT_EQ(model.overlay[0].text, ScrollbackMarker(2, 2));
    EXPECT_EQ(model.overlay[0].row0, 0);
    EXPECT_EQ(model.overlay[0].column0 + static_cast<int>(model.overlay[0].text.size()), 80);
    EXPECT_FALSE(model.cursorShown);  // what shows is not the live screen
    // In the board mode the marker names the Shift keys, as PgUp and PgDn are the board's.
    FrameModel board;
    ComposeModel({screen, {80, 25}, 0, 25, true, true}, overlay, kept, 2, Status(), false, board);
    ASSERT_EQ(board.overlay.size(), 1u);
    EXPECT_EQ(board.overlay[0].text, ScrollbackMarker(2, 2, true));
}

TEST(ComposeModel, TheHelpAndTheNoticeAreBoxesInTheMiddle) {
    const Frame screen = Screen('x');
    Scrollback kept(10);
    FrameModel model;
    Overlay help;
    help.OpenHelp();
    ComposeModel({screen, {100, 30}, 0, 25, false}, help, kept, 0, Status(), false, model);
    const size_t helpRows = HelpLines(Status()).size() + 2;
    ASSERT_EQ(model.overlay.size(), helpRows);
    for (const OverlayRun& run : model.overlay) {
        EXPECT_EQ(run.text.size(), 78u);
        EXPECT_EQ(run.column0, 11);
        EXPECT_EQ(run.look, OverlayLook::Reverse);
    }
    EXPECT_EQ(model.overlay[1].text.substr(0, 2 + HelpLines(Status())[0].size()), "  " + HelpLines(Status())[0]);
    EXPECT_FALSE(model.cursorShown);

    Overlay notice;
    notice.ShowNotice("Connection closed - Alt-X to leave");
    ComposeModel({screen, {80, 25}, 0, 25, false}, notice, kept, 0, Status(), false, model);
    ASSERT_EQ(model.overlay.size(), 3u);
    const std::string text = "  Connection closed - Alt-X to leave  ";
    EXPECT_EQ(model.overlay[1].text, text);
    EXPECT_EQ(model.overlay[0].text, std::string(text.size(), ' '));
    EXPECT_EQ(model.overlay[0].row0, 11);
    EXPECT_EQ(model.overlay[1].column0, (80 - static_cast<int>(text.size())) / 2);
    EXPECT_EQ(model.overlay[1].look, OverlayLook::ReverseBold);
    EXPECT_TRUE(model.cursorShown);
}

}  // namespace
}  // namespace host
