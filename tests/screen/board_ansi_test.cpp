// The board mode's renderer through RenderByte onto video memory: one case per behaviour, each
// from a screen of dots (light grey on black) with the cursor at 1, 1.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screen/board_ansi.h"
#include "screen_fixture.h"

namespace {

using screen_test::Position;

// Kept as a separate literal because escapes are converted before adjacent literals join: ESC "7"
// is the two bytes 0x1b and '7', whereas "\x1b7" would be read as one longer hex escape.
#define ESC "\x1b"

// What one screen cell must hold after a case, with column and row counted from 1. The attribute
// is an int so that -1 stays outside the 0 to 255 an attribute byte can take.
struct Cell {
    int column, row;
    char ch;
    int attribute = -1;  // -1: not looked at
};

// One row of the tables below. The cursor is looked at only when its column is not 0, which no
// real position has. The answer has no such opt-out: left empty, it demands that the input caused
// no reply. The input is a std::string so that it can carry a NUL.
struct Case {
    const char* name;
    std::string input;
    std::vector<Cell> cells;
    Position cursor{0, 0};  // {0, 0}: not looked at
    std::string answer;
};

class BoardRenderer : public screen_test::ScreenFixture {
protected:
    // The renderer keeps state of its own besides video memory, such as colours, saved cursor,
    // wrap mode and scroll region, so both it and the pending answer are cleared once the base
    // fixture is ready.
    void SetUp() override {
        ScreenFixture::SetUp();
        screen::board::ResetRenderer();
        screen::board::ClearAnswer();
    }
    // Feeds the board renderer; the inherited Render feeds the classic one. Bytes are cast to
    // unsigned because char may be signed and glyphs such as 0xb0 lie above 0x7f.
    static void Draw(std::string_view bytes) {
        for (const char c : bytes) screen::board::RenderByte(static_cast<uint8_t>(c));
    }
    void Check(const Case& c) {
        // gtest calls SetUp once per TEST_F, but one test runs a whole table, so each case starts
        // over here. Without it a mode such as ?7l would carry into the next case.
        SetUp();
        // Dots tell an untouched cell from an erased one: where a case expects a space, something
        // must have blanked the cell. The fill has to follow SetUp and precede the input.
        Fill('.', 0x07);
        screen::console::MoveCursor(1, 1);
        Draw(c.input);
        for (const Cell& cell : c.cells) {
            EXPECT_EQ(Char(cell.column, cell.row), static_cast<uint8_t>(cell.ch))
                << c.name << ": the glyph at column " << cell.column << ", row " << cell.row;
            if (cell.attribute >= 0) {
                EXPECT_EQ(Attr(cell.column, cell.row), cell.attribute)
                    << c.name << ": the attribute at column " << cell.column << ", row " << cell.row;
            }
        }
        if (c.cursor.column != 0) {
            EXPECT_EQ(Cursor(), c.cursor) << c.name;
        }
        // Replies accumulate within a case: the DA case asks twice and expects both answers
        // joined.
        EXPECT_EQ(std::string(screen::board::PendingAnswer()), c.answer) << c.name;
    }
};

// Most inputs end in a glyph that must land at column 1 with a dot still at column 2, which shows
// that the sequence neither drew nor moved the cursor. In the broken sequence the interrupting
// 0xb0 is itself that glyph. In the last case the unfinished ESC [1 is dropped and ESC [2C moves
// from column 1 to 3. The 20-digit row overflows even 64 bits and must still end as row 25.
TEST_F(BoardRenderer, SequencesAreReadToTheirEndAndDrawNothingUnknown) {
    const Case cases[] = {
        {"many digits, clamped", ESC "[99999999999999999999;5HX", {{5, 25, 'X'}, {1, 1, '.'}}},
        {"private marker ?", ESC "[?2004hX", {{1, 1, 'X'}, {2, 1, '.'}}},
        {"private marker =", ESC "[=1hX", {{1, 1, 'X'}, {2, 1, '.'}}},
        {"private marker >", ESC "[>cX", {{1, 1, 'X'}, {2, 1, '.'}}},
        {"private marker <", ESC "[<1uX", {{1, 1, 'X'}, {2, 1, '.'}}},
        {"intermediate", ESC "[0 q" ESC "[0*rX", {{1, 1, 'X'}, {2, 1, '.'}}},
        {"OSC to BEL", ESC "]0;a title\aX", {{1, 1, 'X'}, {2, 1, '.'}}},
        {"OSC to ST", ESC "]2;a title" ESC "\\X", {{1, 1, 'X'}, {2, 1, '.'}}},
        {"DCS", ESC "Pq#0;2;0;0;0" ESC "\\X", {{1, 1, 'X'}, {2, 1, '.'}}},
        {"APC", ESC "_anything" ESC "\\X", {{1, 1, 'X'}, {2, 1, '.'}}},
        {"PM", ESC "^anything" ESC "\\X", {{1, 1, 'X'}, {2, 1, '.'}}},
        {"SOS", ESC "Xanything" ESC "\\X", {{1, 1, 'X'}, {2, 1, '.'}}},
        {"ESC with an intermediate", ESC "(BX", {{1, 1, 'X'}, {2, 1, '.'}}},
        {"a sequence broken by a glyph", ESC "[1\xb0", {{1, 1, '\xb0'}, {2, 1, '.'}}},
        {"ESC inside a sequence starts another", ESC "[1" ESC "[2CX", {{3, 1, 'X'}, {1, 1, '.'}}},
    };
    for (const Case& c : cases) Check(c);
}

// Tab stops are 1, 9, 17 and so on. From column 75 the next stop would be 81, so the first tab
// halts at 80 and the second stays there without wrapping. The NUL case passes a length of 3,
// since a plain literal would end at the NUL.
TEST_F(BoardRenderer, ControlBytes) {
    const Case cases[] = {
        {"glyphs of the bytes not acted on", "\x18\x19\x1e\x1a\x01\x0b\x7f",
         {{1, 1, '\x18'}, {2, 1, '\x19'}, {3, 1, '\x1e'}, {4, 1, '\x1a'}, {5, 1, '\x01'}, {6, 1, '\x0b'},
          {7, 1, '\x7f'}},
         {8, 1}},
        {"NUL is padding", std::string("A\0B", 3), {{1, 1, 'A'}, {2, 1, 'B'}}, {3, 1}},
        {"backspace erases nothing", "AB\bC", {{1, 1, 'A'}, {2, 1, 'C'}}, {3, 1}},
        {"tab", "\tX", {{9, 1, 'X'}, {1, 1, '.'}}},
        {"tab stops at column 80", ESC "[1;75H\t\tX", {{80, 1, 'X'}, {1, 2, '.'}}},
        {"carriage return and line feed", "AB\r\nC", {{1, 2, 'C'}}, {2, 2}},
        {"line feed keeps the column", "AB\nC", {{3, 2, 'C'}}},
        {"line feed at row 25 scrolls", ESC "[1;1HA" ESC "[25;1H\n", {{1, 1, '.'}, {1, 25, ' '}}, {1, 25}},
        {"form feed clears", "AB\f", {{1, 1, ' '}, {80, 25, ' '}}, {1, 1}},
    };
    for (const Case& c : cases) Check(c);
}

// An attribute byte holds the foreground in bits 0 to 3, the background in bits 4 to 6 and blink
// in bit 7. ESC [5;32;44m gives 0x80 + 0x10 + 0x02 = 0x92, as ANSI's blue 4 is the PC's 1. Reverse
// is applied when a glyph is drawn, not to the stored colours: 31 after 7 still sets the
// foreground, and red on black shows as 0x40. Index 21 of the 256 colours is the cube's (0, 0,
// 255), which is nearer to the PC's blue 1 (0, 0, 170) than to 9 (85, 85, 255), hence 0x01.
TEST_F(BoardRenderer, SelectGraphicRendition) {
    const Case cases[] = {
        {"bold red", ESC "[1;31mX", {{1, 1, 'X', 0x0C}}},
        {"22 ends bold", ESC "[1;31m" ESC "[22mX", {{1, 1, 'X', 0x04}}},
        {"2 is normal intensity", ESC "[1;2mX", {{1, 1, 'X', 0x07}}},
        {"blink", ESC "[5;32;44mX", {{1, 1, 'X', 0x92}}},
        {"25 ends blink", ESC "[5m" ESC "[25mX", {{1, 1, 'X', 0x07}}},
        {"reverse", ESC "[7mX", {{1, 1, 'X', 0x70}}},
        {"27 ends reverse", ESC "[7;31m" ESC "[27mX", {{1, 1, 'X', 0x04}}},
        {"reverse with a colour set after", ESC "[7m" ESC "[31mX", {{1, 1, 'X', 0x40}}},
        {"conceal", ESC "[8;44mX", {{1, 1, 'X', 0x11}}},
        {"28 reveals", ESC "[8m" ESC "[28mX", {{1, 1, 'X', 0x07}}},
        {"39 default foreground", ESC "[33;44m" ESC "[39mX", {{1, 1, 'X', 0x17}}},
        {"49 default background", ESC "[33;44m" ESC "[49mX", {{1, 1, 'X', 0x06}}},
        {"underline and 24 change nothing", ESC "[4mX" ESC "[24mY", {{1, 1, 'X', 0x07}, {2, 1, 'Y', 0x07}}},
        {"0 and an empty list reset", ESC "[1;33;44m" ESC "[mX" ESC "[1;5m" ESC "[0mY",
         {{1, 1, 'X', 0x07}, {2, 1, 'Y', 0x07}}},
        {"90-97 bright foreground", ESC "[93mX", {{1, 1, 'X', 0x0E}}},
        {"100-107 bright background", ESC "[104mX", {{1, 1, 'X', 0x97}}},
        {"38;5 from the 16", ESC "[38;5;9mX", {{1, 1, 'X', 0x0C}}},
        {"38;5 from the cube", ESC "[38;5;21mX", {{1, 1, 'X', 0x01}}},
        {"38;5 from the greys", ESC "[38;5;240mX", {{1, 1, 'X', 0x08}}},
        {"38;2 true colour", ESC "[38;2;250;250;90mX", {{1, 1, 'X', 0x0E}}},
        {"48;5", ESC "[48;5;4mX", {{1, 1, 'X', 0x17}}},
        {"48;2 with the colon form", ESC "[48:2:0:160:0mX", {{1, 1, 'X', 0x27}}},
        {"colours after a 38 go on", ESC "[38;5;1;44mX", {{1, 1, 'X', 0x14}}},
    };
    for (const Case& c : cases) Check(c);
}

// Sequences give row then column, while Position is column then row: ESC [3;4H ends at {4, 3}.
// Cells are left empty where only the cursor matters.
TEST_F(BoardRenderer, CursorMoves) {
    const Case cases[] = {
        {"CUU", ESC "[10;10H" ESC "[3A", {}, {10, 7}},
        {"CUD", ESC "[10;10H" ESC "[3B", {}, {10, 13}},
        {"CUF", ESC "[10;10H" ESC "[3C", {}, {13, 10}},
        {"CUB", ESC "[10;10H" ESC "[3D", {}, {7, 10}},
        {"0 counts as 1", ESC "[10;10H" ESC "[0A", {}, {10, 9}},
        {"moves stop at the edges", ESC "[255B" ESC "[255C", {}, {80, 25}},
        {"CNL", ESC "[5;5H" ESC "[2E", {}, {1, 7}},
        {"CPL", ESC "[5;5H" ESC "[2F", {}, {1, 3}},
        {"CHA", ESC "[5;5H" ESC "[20G", {}, {20, 5}},
        {"CUP", ESC "[3;4H", {}, {4, 3}},
        {"CUP defaults and clamps", ESC "[5;5H" ESC "[H" ESC "[;7H" ESC "[30;90H", {}, {80, 25}},
        {"HVP", ESC "[3;4f", {}, {4, 3}},
        {"HPA", ESC "[5;5H" ESC "[30`", {}, {30, 5}},
        {"HPR", ESC "[5;5H" ESC "[3a", {}, {8, 5}},
        {"VPA", ESC "[5;5H" ESC "[12d", {}, {5, 12}},
        {"VPR", ESC "[5;5H" ESC "[2e", {}, {5, 7}},
        {"CBT", ESC "[1;20H" ESC "[Z", {}, {17, 1}},
        {"ESC [ s and u", ESC "[5;6H" ESC "[s" ESC "[H" ESC "[u", {}, {6, 5}},
        {"ESC 7 and 8, with the colours", ESC "[5;6H" ESC "[31m" ESC "7" ESC "[0;1H" ESC "8X", {{6, 5, 'X', 0x04}}},
    };
    for (const Case& c : cases) Check(c);
}

// ICH at column 2 of "abcd" with 2 pushes b, c and d to columns 4 to 6; DCH there removes b and c,
// pulls d to column 2 and blanks columns 79 and 80. IL and DL also put the cursor in column 1. REP
// adds three copies to the A already drawn, filling columns 1 to 4. With the region 5 to 10, a
// line feed on row 10 pushes row 5 out and leaves rows 4 and 11 alone.
TEST_F(BoardRenderer, ErasesInsertsAndDeletes) {
    const Case cases[] = {
        {"ED 0", ESC "[2;5H" ESC "[0J", {{4, 2, '.'}, {5, 2, ' '}, {1, 3, ' '}, {80, 25, ' '}, {80, 1, '.'}}, {5, 2}},
        {"ED 1", ESC "[2;5H" ESC "[1J", {{5, 2, ' '}, {6, 2, '.'}, {80, 1, ' '}, {1, 3, '.'}}, {5, 2}},
        {"ED 2 homes", ESC "[2;5H" ESC "[2J", {{1, 1, ' '}, {80, 25, ' '}}, {1, 1}},
        {"erases in the current colours", ESC "[44m" ESC "[2J", {{40, 12, ' ', 0x17}}},
        {"EL 0", ESC "[2;5H" ESC "[K", {{4, 2, '.'}, {5, 2, ' '}, {80, 2, ' '}}, {5, 2}},
        {"EL 1", ESC "[2;5H" ESC "[1K", {{1, 2, ' '}, {5, 2, ' '}, {6, 2, '.'}}, {5, 2}},
        {"EL 2", ESC "[2;5H" ESC "[2K", {{1, 2, ' '}, {80, 2, ' '}, {1, 1, '.'}, {1, 3, '.'}}, {5, 2}},
        {"ECH", ESC "[2;5H" ESC "[3X", {{4, 2, '.'}, {5, 2, ' '}, {7, 2, ' '}, {8, 2, '.'}}, {5, 2}},
        {"ICH", ESC "[2;1Habcd" ESC "[2;2H" ESC "[2@", {{1, 2, 'a'}, {2, 2, ' '}, {3, 2, ' '}, {4, 2, 'b'}, {6, 2, 'd'}},
         {2, 2}},
        {"DCH", ESC "[2;1Habcd" ESC "[2;2H" ESC "[2P", {{1, 2, 'a'}, {2, 2, 'd'}, {3, 2, '.'}, {79, 2, ' '}, {80, 2, ' '}},
         {2, 2}},
        {"IL", ESC "[2;1Ha" ESC "[3;1Hb" ESC "[2;5H" ESC "[L", {{1, 2, ' '}, {1, 3, 'a'}, {1, 4, 'b'}, {1, 1, '.'}},
         {1, 2}},
        {"DL", ESC "[2;1Ha" ESC "[3;1Hb" ESC "[2;5H" ESC "[M", {{1, 2, 'b'}, {1, 24, '.'}, {1, 25, ' '}}, {1, 2}},
        {"REP", "A" ESC "[3b", {{1, 1, 'A'}, {4, 1, 'A'}, {5, 1, '.'}}, {5, 1}},
        {"SU", "a" ESC "[2;1Hb" ESC "[S", {{1, 1, 'b'}, {1, 25, ' '}}},
        {"SD", "a" ESC "[T", {{1, 1, ' '}, {1, 2, 'a'}}},
        {"DECSTBM scrolls its region only", ESC "[5;10r" ESC "[5;1Ha" ESC "[10;1H\n",
         {{1, 4, '.'}, {1, 5, '.'}, {1, 10, ' '}, {1, 11, '.'}, {1, 1, '.'}}, {1, 10}},
        {"DL inside the region", ESC "[5;10r" ESC "[6;1Ha" ESC "[5;1H" ESC "[M", {{1, 5, 'a'}, {1, 10, ' '}, {1, 11, '.'}}},
    };
    for (const Case& c : cases) Check(c);
}

// A glyph in column 80 leaves the cursor there with the wrap pending, so a full bottom row does
// not scroll by itself. The Y after it wraps first, which scrolls X up to row 24. A carriage
// return drops the pending wrap, so Y lands on row 1.
TEST_F(BoardRenderer, TheLastColumnWrapsOnlyAtTheNextGlyph) {
    const Case cases[] = {
        {"row 25, column 80 does not scroll", ESC "[25;80HX", {{80, 25, 'X'}, {1, 1, '.'}}, {80, 25}},
        {"the next glyph wraps and scrolls", ESC "[25;80HXY", {{80, 24, 'X'}, {1, 25, 'Y'}}, {2, 25}},
        {"a move in between cancels the wrap", ESC "[1;80HX\rY", {{80, 1, 'X'}, {1, 1, 'Y'}, {1, 2, '.'}}},
        {"?7l keeps writing into column 80", ESC "[?7l" ESC "[1;79HXYZ", {{79, 1, 'X'}, {80, 1, 'Z'}, {1, 2, '.'}}},
        {"?7h", ESC "[?7l" ESC "[?7h" ESC "[1;80HXY", {{80, 1, 'X'}, {1, 2, 'Y'}}},
    };
    for (const Case& c : cases) Check(c);
}

// The probe finds the screen's size by moving too far down and right, then asking for the
// position: the moves stop at the edges, so the reply is 25;80.
TEST_F(BoardRenderer, ModesAndAnswers) {
    const Case cases[] = {
        {"DSR 5n", ESC "[5n", {{1, 1, '.'}}, {1, 1}, ESC "[0n"},
        {"DSR 6n", ESC "[5;10H" ESC "[6n", {}, {10, 5}, ESC "[5;10R"},
        {"the boards' probe", ESC "[255B" ESC "[255C" ESC "[6n", {}, {80, 25}, ESC "[25;80R"},
        {"DA", ESC "[c" ESC "[0c", {{1, 1, '.'}}, {1, 1}, ESC "[?1;0c" ESC "[?1;0c"},
        {"iCE colours draw nothing", ESC "[?33hX" ESC "[?33l", {{1, 1, 'X'}, {2, 1, '.'}}},
    };
    for (const Case& c : cases) Check(c);
    // From here on nothing is reset between steps: each Draw continues from the state the one
    // before left. The last table case ended with ?33l, so blinking is on again when it is first
    // checked.
    Draw(ESC "[?25l");
    EXPECT_FALSE(pc::video::CursorVisible());
    Draw(ESC "[?25h");
    EXPECT_TRUE(pc::video::CursorVisible());
    // iCE colours: the adapter's blink goes off, so bit 7 brightens the background.
    EXPECT_TRUE(pc::video::BlinkEnabled());
    Draw(ESC "[?33h");
    EXPECT_FALSE(pc::video::BlinkEnabled());
    Draw(ESC "[?33l");
    EXPECT_TRUE(pc::video::BlinkEnabled());
}

// A file that cannot be opened reads as an empty string, so callers must check for that
// themselves.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Real hosts' streams, the board mode's screen against the one tmux drew for the same bytes.
TEST_F(BoardRenderer, DrawsRealHostsAsTmuxDoes) {
    for (const char* name : {"vi-over-telnetd"}) {
        SCOPED_TRACE(name);
        const std::string stream = ReadFile(std::string(RILO_HOSTS) + "/" + name + ".stream");
        const std::string expected = ReadFile(std::string(RILO_HOSTS) + "/" + name + ".img");
        ASSERT_FALSE(stream.empty());
        // Also guards the row loop below, where substr would throw if the picture ended before row
        // 25 begins.
        ASSERT_EQ(expected.size(), pc::video::kScreenBytes);
        SetUp();
        Draw(stream);
        const std::string shown(reinterpret_cast<const char*>(Shown()), pc::video::kScreenBytes);
        // A row is 160 bytes, 80 cells of glyph and attribute, so colours are compared too. Going
        // row by row makes a failure name the row that differs.
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(shown.substr((row - 1) * 160, 160), expected.substr((row - 1) * 160, 160)) << "row " << row;
        // The classic renderer does not: the stream is kept for what it gets wrong.
        SetUp();
        Render(stream);
        EXPECT_NE(std::string(reinterpret_cast<const char*>(Shown()), pc::video::kScreenBytes), expected);
    }
}

// Results use the PC's numbering, not ANSI's. The first three are exact palette entries, brown
// (170, 85, 0) being 6; the last is only close to bright blue (85, 85, 255), which is 9.
TEST(NearestPcColour, PicksTheVgaColourClosest) {
    EXPECT_EQ(screen::board::NearestPcColour(0, 0, 0), 0);
    EXPECT_EQ(screen::board::NearestPcColour(255, 255, 255), 15);
    EXPECT_EQ(screen::board::NearestPcColour(170, 85, 0), 6);
    EXPECT_EQ(screen::board::NearestPcColour(90, 90, 255), 9);
}

}  // namespace
