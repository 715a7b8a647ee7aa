// The console's text as plain lines: nothing a host sends reaches the user's terminal as a control.
#include "host/text/console_lines.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(PlainText, EveryByteAGlyphALineMoveOrNothing) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Hello\r\n", "Hello\n"},  // CR LF: one new line
             {"a\nb", "a\nb"},  // LF alone moves a line
             {"50%\r75%", "50%\r75%"},  // a lone CR goes back to the line's start
             {"\x1b[6n", "\u2190[6n"},  // ESC is its glyph: no query reaches the terminal
             {"\x1b]52;c;eA==\x07", "\u2190]52;c;eA=="},  // nor a clipboard write; the bell is dropped
             {"\x9b"
              "2J",
              "\u00a22J"},  // 9Bh is the PC's cent sign, never a C1 CSI
             {"\x01\x1a\x7f", "\u263a\u2192\u2302"},  // the PC's pictures for controls and DEL
             {"ab\b\bcd", "abcd"},  // a plain line is not edited backwards
             {std::string("\r\0x", 3), "\rx"},  // telnet's CR NUL
             {"\xc9\xcd\xbb caf\x82", "\u2554\u2550\u2557 caf\u00e9"},
         }) {
        PlainText text;
        EXPECT_EQ(text.Translate(c.in), c.out) << c.in;
    }
}

TEST(PlainText, ACrAtTheEndOfOneWriteMeetsItsLfInTheNext) {
    PlainText text;
    std::string out = text.Translate("one\r");
    out += text.Translate("\ntwo\r");
    out += text.Translate("x");
    EXPECT_EQ(out, "one\ntwo\rx");
}

// A host's cursor-forward (the PC's cursor moved on along the line) leaves its gap as blanks, and
// a move down the screen starts new lines; back or up shows nothing, as plain lines cannot go there.
TEST(PlainText, AMoveForwardOnTheLineBecomesBlanks) {
    PlainText text;
    std::string out;
    auto write = [&](int column0, int row0, std::string_view bytes) {
        out += text.MoveTo(column0, row0);
        out += text.Translate(bytes);
    };
    write(0, 0, "Name");
    write(10, 0, "Score\r\n");  // 6 blanks
    write(0, 1, "Ann");
    write(3, 1, "");  // no move
    write(10, 1, "42\r");
    write(4, 1, "x");  // after the CR, on from the line's start
    write(5, 3, "y");  // two rows down: two new lines, then blanks to the column
    write(8, 3, "z\r");
    write(2, 3, "");  // after a CR: from the line's start
    write(2, 3, "w");
    write(1, 3, "");  // back along the line: nothing
    write(0, 0, "");  // up: nothing
    EXPECT_EQ(out, "Name      Score\nAnn       42\r    x\n\n     y  z\r  w");
}

}  // namespace
}  // namespace host
