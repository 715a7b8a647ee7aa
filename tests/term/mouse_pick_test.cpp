/*
 * Checks which keys the terminal sends to the host for a mouse click on the text screen. Show
 * fills the characters of video memory; Click queues a press and a release, polls the mouse until
 * the press is reported, hands the cell to MousePick and returns the sent text. Most tests call
 * the pick directly, so SetUp must first start the mouse and choose the screen segment; the last
 * one goes through the main loop. Text is picked at the clicked cell, while a blank starts a
 * search for a word around it.
 */
#include <cstring>

#include "pc/clock.h"
#include "pc/mouse.h"
#include "pc/video.h"
#include "screen/mouse.h"
#include "term/term.h"
#include "tests/term/term_run.h"

namespace termtest {
namespace {

constexpr uint16_t kLeft = 1, kRight = 2, kBoth = 3, kMiddle = 4;

// A screen of blanks with the given rows written from column 1.
struct ScreenRow {
    int row;
    std::string text;
};

class MousePick : public TermRun {
protected:
    void SetUp() override {
        script = &Power();
        screen::mouse::StartMouse();
        term::ScreenSegment = pc::video::kColourSegment;
    }
    // Blanks first wipe the previous case's characters; the attribute bytes stay as they were, and
    // text past column 80 is dropped instead of running into the next row.
    void Show(const std::vector<ScreenRow>& rows) {
        uint8_t* m = pc::video::Memory(term::ScreenSegment);
        for (int i = 0; i < 2000; ++i) m[i * 2] = ' ';
        for (const ScreenRow& r : rows)
            for (size_t i = 0; i < r.text.size() && i < 80; ++i)
                m[((r.row - 1) * 80 + static_cast<int>(i)) * 2] = static_cast<uint8_t>(r.text[i]);
    }
    // A press at the cell, held for 20 ms; what the pick sent.
    std::string Click(int column, int row, uint16_t buttons = kLeft) {
        // Sent bytes pile up from one click to the next, so they are cleared for the result to
        // hold this pick alone.
        Sent().clear();
        const uint64_t now = pc::clock::NowUs() / 1000;
        script->Mouse(now, column, row, buttons);
        // The release is queued before the pick is called, because the pick does not return until
        // the button is up.
        script->Mouse(now + 20, column, row, 0);
        uint16_t c = 0, r = 0;
        while (screen::mouse::MouseRead(c, r) == 0) {}
        term::MousePick(c, r);
        return SentText();
    }
    Script* script = nullptr;
};

struct Case {
    const char* what;
    std::vector<ScreenRow> rows;
    int column, row;
    uint16_t buttons;
    std::string sent;
};

TEST_F(MousePick, WhatAClickSends) {
    // Menu keys and symbols such as $ go alone, words and numbers with a carriage return. A word
    // runs over one blank but not two and stops at 8 characters: Buy Harbourside gives Buy Harb.
    // The end of one row adjoins the start of the next in memory, so some cases put text there to
    // show that a pick stays in its row.
    const std::vector<Case> cases = {
        {"menu key in parentheses", {{5, "(B)uy"}}, 2, 5, kLeft, "B"},
        {"rest of the entry", {{5, "(B)uy"}}, 4, 5, kLeft, "uy\r"},
        {"menu key before a colon", {{5, "A:Attack"}}, 1, 5, kLeft, "A"},
        {"letter after the colon", {{5, "A:Attack"}}, 3, 5, kLeft, "A"},
        {"last letter", {{5, "A:Attack"}}, 8, 5, kLeft, "A"},
        {"word over one blank, cut at 8", {{5, "  Buy Harbourside"}}, 14, 5, kLeft, "Buy Harb\r"},
        {"number", {{5, "Pay 275 now"}}, 6, 5, kLeft, "275\r"},
        {"number from its first digit", {{5, "Pay 275 now"}}, 5, 5, kLeft, "275\r"},
        {"number at the row's end", {{5, std::string(77, ' ') + "123"}, {6, "456"}}, 79, 5, kLeft, "123\r"},
        {"number that begins in column 1", {{5, "275 now"}}, 1, 5, kLeft, "275\r"},
        {"number from column 1, clicked on its last digit", {{5, "275 now"}}, 3, 5, kLeft, "275\r"},
        {"number from column 1 after a row ending in a digit", {{4, std::string(79, ' ') + "9"}, {5, "275 now"}}, 2, 5,
         kLeft, "275\r"},
        {"lone letter", {{5, "  Q  "}}, 3, 5, kLeft, "Q\r"},
        {"dollar sign", {{5, "  $  "}}, 3, 5, kLeft, "$"},
        {"menu symbol in a word", {{5, "Get 5% off"}}, 6, 5, kLeft, "%"},
        {"hyphen", {{5, "  -  "}}, 3, 5, kLeft, "\r"},
        {"frame character", {{5, "\xc4\xc4\xc4"}}, 2, 5, kLeft, "\r"},
        {"right button alone", {{5, "(B)uy"}}, 2, 5, kRight, "\r"},
        {"both buttons are a click", {{5, "(B)uy"}}, 2, 5, kBoth, "B"},
        {"middle button is a click", {{5, "Pay 275 now"}}, 6, 5, kMiddle, "275\r"},
        {"entry before a comma", {{5, "Yes, No"}}, 1, 5, kLeft, "Yes:\r"},
        {"word up to column 80 only", {{5, std::string(75, ' ') + "Hello"}, {6, "World"}}, 80, 5, kLeft, "Hello\r"},
        {"word from column 1 only", {{5, "Hello"}, {4, std::string(79, ' ') + "X"}}, 1, 5, kLeft, "Hello\r"},
        {"period starts a word", {{5, "see  .ext"}}, 6, 5, kLeft, ".ext\r"},
        {"one blank joins words", {{5, "see .ext"}}, 6, 5, kLeft, "see .ext\r"},
    };
    for (const Case& c : cases) {
        Show(c.rows);
        EXPECT_EQ(Click(c.column, c.row, c.buttons), c.sent) << c.what;
    }
}

TEST_F(MousePick, ABlankSearchesForTheNearestWordInTheMenuArea) {
    // The search covers columns 1 to 59 and rows 3 to 23; a click on a blank outside them, or one
    // shut in by frame characters, sends a bare return. Digits and symbols do not stop it, so it
    // passes 12 and $ on its way to Sell.
    const std::vector<Case> cases = {
        {"left first along the row", {{10, "Mill Street"}}, 16, 10, kLeft, "Mill Str\r"},
        {"right when nothing is left", {{10, "    Sell"}}, 1, 10, kLeft, "Sell\r"},
        {"digits and symbols are passed, not picked", {{10, " 12 $ Sell"}}, 1, 10, kLeft, "Sell\r"},
        {"up before down", {{9, "Up"}, {11, "Down"}}, 1, 10, kLeft, "Up\r"},
        {"down when the way up is barred", {{9, "\xc4"}, {11, "Down"}}, 1, 10, kLeft, "Down\r"},
        {"a frame closes the search",
         {{9, "\xc4\xc4\xc4\xc4"}, {10, "   \xb3Mill"}, {11, "\xc4\xc4\xc4\xc4"}},
         1,
         10,
         kLeft,
         "\r"},
        {"row 2 does not search", {{2, "Mill Street"}}, 16, 2, kLeft, "\r"},
        {"row 24 does not search", {{24, "Mill Street"}}, 16, 24, kLeft, "\r"},
        {"column 60 does not search", {{10, std::string(50, ' ') + "Mill"}}, 60, 10, kLeft, "\r"},
        {"column 59 does", {{10, std::string(50, ' ') + "Mill"}}, 59, 10, kLeft, "Mill\r"},
        {"the search keeps to column 59", {{10, std::string(59, ' ') + "Far"}}, 57, 10, kLeft, "\r"},
        {"the search keeps to rows 3 to 23", {{2, "Top"}, {24, "Low"}}, 1, 3, kLeft, "\r"},
        {"a blank right after a word picks it", {{10, "Mill Street"}}, 12, 10, kLeft, "Mill Str\r"},
    };
    for (const Case& c : cases) {
        Show(c.rows);
        EXPECT_EQ(Click(c.column, c.row, c.buttons), c.sent) << c.what;
    }
}

// The search looks left, right, up, then down. A click on the blank at column 5 of row 10 sits
// in a walled cross whose four arms each end in a letter of their own; walling off the arms
// the search takes first, one by one, shows the next in its order.
TEST_F(MousePick, TheSearchLooksLeftThenRightThenUpThenDown) {
    const std::string wall = "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4";
    // Index 4 of a string is column 5, so the up and down characters land straight above and below
    // the click. In row 10 the blanks fill columns 3 to 7, with left in column 2, right in column
    // 8 and walls in 1 and 9.
    auto cross = [&](char left, char right, char up, char down) {
        std::string mid = "\xb3" + std::string(1, left) + "     " + std::string(1, right) + "\xb3";
        std::string top = wall, bottom = wall;
        top[4] = up;
        bottom[4] = down;
        return std::vector<ScreenRow>{{8, wall}, {9, top}, {10, mid}, {11, bottom}, {12, wall}};
    };
    const char x = '\xc4';
    const std::vector<Case> cases = {
        {"left first", cross('L', 'R', 'U', 'D'), 5, 10, kLeft, "L\r"},
        {"right before up and down", cross(x, 'R', 'U', 'D'), 5, 10, kLeft, "R\r"},
        {"up before down", cross(x, x, 'U', 'D'), 5, 10, kLeft, "U\r"},
        {"down last", cross(x, x, x, 'D'), 5, 10, kLeft, "D\r"},
        {"nothing in any arm", cross(x, x, x, x), 5, 10, kLeft, "\r"},
    };
    for (const Case& c : cases) {
        Show(c.rows);
        EXPECT_EQ(Click(c.column, c.row, c.buttons), c.sent) << c.what;
    }
}

TEST_F(MousePick, TheGridIsRefilledAtEveryClick) {
    // The screen is drawn once for two clicks: the search marks cells in PickGrid as it goes, and
    // a grid left over from the first click would close the way for the second.
    Show({{10, "  Sell"}});
    EXPECT_EQ(Click(1, 10), "Sell\r");
    EXPECT_EQ(Click(1, 10), "Sell\r") << "marks of the first search do not carry over";
}

TEST_F(MousePick, AnEmptyScreenSearchesEveryCellOnce) {
    Show({});
    EXPECT_EQ(Click(30, 12), "\r");
    // A visited cell is set to 0, so the search does not enter it again. With no word to find it
    // reaches all 59 by 21 cells, and column 60, the first outside, keeps its blank.
    for (int col = 1; col <= 59; ++col)
        for (int row = 3; row <= 23; ++row) ASSERT_EQ(term::PickGrid[col][row], 0) << col << "," << row;
    EXPECT_EQ(term::PickGrid[60][12], ' ');
}

TEST_F(MousePick, HoldingTheButtonSendsOnce) {
    Show({{5, "(B)uy"}});
    Sent().clear();
    script->Mouse(10, 2, 5, kLeft);
    // The button stays down for almost three seconds, and the pick must neither repeat the key nor
    // return in that time.
    script->Mouse(3000, 2, 5, 0);
    uint16_t c = 0, r = 0;
    while (screen::mouse::MouseRead(c, r) == 0) {}
    term::MousePick(c, r);
    EXPECT_EQ(SentText(), "B");
    EXPECT_GE(pc::clock::NowUs(), 3'000'000u) << "the pick ends at the release";
}

// Through the main loop: the click at the pointer's present cell, once per press.
TEST_F(MousePick, MainLoopPicksAtThePressAndSendsOncePerPress) {
    dir.Write("BOARD.CLR", Board(1));
    Script& s = Power();
    // The B stands in column 2 and 275 in columns 7 to 9, so the second click, in column 8, lands
    // on the 7 and still sends the whole number.
    s.HostBytes(1, "\x1b[5;1H(B)uy 275");
    s.Mouse(100, 2, 5, kLeft);
    s.Mouse(2000, 2, 5, 0);
    s.Mouse(2100, 8, 5, kLeft);
    s.Mouse(2200, 8, 5, 0);
    s.HostBytes(3000, "\x1bQ");
    EXPECT_EQ(Run({"1", "2400"}).status, 0);
    EXPECT_EQ(SentText(), "B275\r");
}

}  // namespace
}  // namespace termtest
