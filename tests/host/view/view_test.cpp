// How the PC's screen fits the user's window: the rows shown, the too-small text, the status
// line, the mouse reports that land on the PC's screen.
#include "host/view/fit.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(ShownRows, AllTwentyFiveOrTwentyFourAroundTheCursorOrNone) {
    struct Case {
        int columns, windowRows, cursorRow0;
        int shown, top;
    };
    for (const Case& c : {
             Case{80, 25, 24, 25, 0},  // the whole screen, whatever the cursor
             Case{120, 40, 24, 25, 0}, Case{80, 24, 0, 24, 0},  // rows 1-24
             Case{80, 24, 23, 24, 0},  // the cursor on row 24 is still in view
             Case{80, 24, 24, 24, 1},  // on row 25: rows 2-25
             Case{100, 24, 24, 24, 1}, Case{79, 24, 0, 0, 0},  // too narrow
             Case{80, 23, 0, 0, 0},  // too low
         }) {
        EXPECT_EQ(ShownRows(c.columns, c.windowRows), c.shown) << c.columns << "x" << c.windowRows;
        if (c.shown > 0) {
            EXPECT_EQ(ShownTopRow(c.windowRows, c.cursorRow0), c.top) << c.cursorRow0;
        }
    }
}

TEST(TooSmall, SaysWhatIsNeededAndThatAltXLeavesInTheWindowsWidth) {
    std::string whole;
    for (const std::string& line : TooSmallLines(79, 24)) {
        EXPECT_LE(line.size(), 79u) << line;
        whole += line + " ";
    }
    EXPECT_EQ(whole, "The terminal needs 80x24; this window is 79x24. Enlarge the window, or press Alt-X to leave. ");
    for (const std::string& line : TooSmallLines(12, 5)) EXPECT_LE(line.size(), 12u) << line;
    EXPECT_EQ(TooSmallLines(12, 5).back(), "to leave.");
}

TEST(StatusLine, KeepsPortCarrierAndKeysWholeAndShortensTheLine) {
    const std::string fixed = " COM1  carrier  |  Alt-H help  Alt-X exit  |  ";
    // Room to spare: padded to the width.
    EXPECT_EQ(StatusLineText({"COM1", "exec:./demohost", true}, 100),
              fixed + "exec:./demohost" + std::string(100 - fixed.size() - 15, ' '));
    // Exactly fits.
    const std::string fits(80 - fixed.size(), 'x');
    EXPECT_EQ(StatusLineText({"COM1", fits, true}, 80), fixed + fits);
    // One too many: the end gives way to an ellipsis, in the same columns.
    const std::string text = StatusLineText({"COM1", "telnet:" + std::string(80, 'b') + ":23", true}, 80);
    EXPECT_EQ(text, fixed + "telnet:" + std::string(80 - fixed.size() - 8, 'b') + "\u2026");
    EXPECT_EQ(StatusLineText({"COM2", "", false}, 80).substr(0, 20), " COM2  no carrier  |");
    EXPECT_NE(StatusLineText({"COM2", "", false}, 80).find("nothing on the port"), std::string::npos);
    // A capture that runs is told beside the carrier.
    EXPECT_EQ(StatusLineText({"COM1", "tcp:bbs:23", true, "capture-20261220-101500.ans"}, 80).substr(0, 30),
              " COM1  carrier  capturing  |  ");
}

TEST(HelpScreen, TellsTheKeysThePortTheCaptureAndTheBoardFile) {
    auto has = [](const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    const auto idle = HelpLines({"COM2", "telnet:bbs.example:23", false, "", "/home/u/BOARD.CLR"});
    for (const char* text : {"Alt-X", "Alt-J", "Alt-C", "Alt-H", "PgUp", "COM2, no carrier", "telnet:bbs.example:23",
                             "Capture          off", "/home/u/BOARD.CLR", "Any key closes"})
        EXPECT_TRUE(has(idle, text)) << text;
    const auto capturing = HelpLines({"COM1", "", true, "capture-20261220-101500.ans", ""});
    EXPECT_TRUE(has(capturing, "into capture-20261220-101500.ans"));
    EXPECT_TRUE(has(capturing, "Behind it        nothing"));
    for (const std::string& line : capturing) EXPECT_LE(line.size(), 76u) << line;  // fits the box
    EXPECT_TRUE(has(idle, "ANSI             classic (RILO_ANSI=bbs"));
    // In board mode the keys go to the board and the look back moves to Shift.
    const auto board = HelpLines({"COM1", "", true, "", ""}, true);
    for (const char* text : {"ANSI             board mode", "Shift-PgUp", "F1-F12 go to the board", "Alt-X"})
        EXPECT_TRUE(has(board, text)) << text;
    for (const std::string& line : board) EXPECT_LE(line.size(), 76u) << line;
}

// The look-back's marker names the keys that page it: in board mode PgUp and PgDn leave it.
TEST(ScrollbackMarker, NamesTheKeysOfTheMode) {
    EXPECT_NE(ScrollbackMarker(24, 81).find("rows back  PgUp PgDn  any other key"), std::string::npos);
    const std::string board = ScrollbackMarker(1000000, 1000000, true);
    EXPECT_NE(board.find("Shift-PgUp/PgDn"), std::string::npos) << board;
    EXPECT_EQ(board.find("  PgUp"), std::string::npos) << board;
    EXPECT_LE(board.size(), 80u) << board;  // fits the row
}

TEST(MouseBounds, OnlyThePcsScreenIsClickedAndALetGoIsNeverLost) {
    const MouseReport none{0, 0, 0};
    // Inside, in a window showing rows 1-25 and one showing rows 2-25.
    EXPECT_EQ(ReportOnScreen({79, 24, 1}, 0, 25, none), (MouseReport{79, 24, 1}));
    EXPECT_EQ(ReportOnScreen({3, 23, 1}, 1, 24, none), (MouseReport{3, 24, 1}));
    EXPECT_EQ(ReportOnScreen({3, 0, 1}, 1, 24, none), (MouseReport{3, 1, 1}));
    // The status line, the columns right of the screen, the row below 24 shown rows.
    EXPECT_EQ(ReportOnScreen({5, 25, 1}, 0, 25, none), std::nullopt);
    EXPECT_EQ(ReportOnScreen({80, 3, 1}, 0, 25, none), std::nullopt);
    EXPECT_EQ(ReportOnScreen({5, 24, 1}, 0, 24, none), std::nullopt);
    EXPECT_EQ(ReportOnScreen({5, 25, 0}, 0, 25, none), std::nullopt);  // moving there with no button
    // Let go out there after a press inside: let go where the pointer was.
    EXPECT_EQ(ReportOnScreen({90, 25, 0}, 0, 25, {10, 12, 1}), (MouseReport{10, 12, 0}));
}

}  // namespace
}  // namespace host
