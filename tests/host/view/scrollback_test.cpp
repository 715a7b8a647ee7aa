// Rows that leave the PC screen's top: how a scroll is seen in video memory, and how they are kept.
#include "host/view/scrollback.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/settings.h"
#include "host/view/row_pack.h"

namespace host {
namespace {

using Screen = std::array<uint8_t, pc::video::kScreenBytes>;

void PutRow(Screen& s, int row0, const std::string& text, uint8_t attribute = 0x07) {
    for (int c = 0; c < 80; ++c) {
        s[(row0 * 80 + c) * 2] = c < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[c]) : ' ';
        s[(row0 * 80 + c) * 2 + 1] = attribute;
    }
}

// Host lines `first`, `first + 1`, ... from the top, the last row `bottom` (the line being typed).
Screen Lines(int first, int count = 24, const std::string& bottom = "") {
    Screen s;
    for (int r = 0; r < 25; ++r) PutRow(s, r, "");
    for (int i = 0; i < count; ++i)
        PutRow(s, i, "line " + std::to_string(first + i), static_cast<uint8_t>(1 + (first + i) % 15));
    PutRow(s, 24, bottom);
    return s;
}

TEST(ScrollSeen, ByTheShiftUnderWhichTheRowsStillShownMatch) {
    struct Case {
        const char* what;
        Screen before, after;
        int rows;
        bool cursorStayedOnLastRow = false;
    };
    Screen cleared = Lines(0, 0);
    Screen topOnly = Lines(0, 0);
    PutRow(topOnly, 0, "menu");
    Screen topWritten = Lines(1);
    PutRow(topWritten, 0, "line 1 and more");
    Screen writtenAbove = Lines(4);  // row 12 was written after the look, then three rows scrolled
    PutRow(writtenAbove, 8, "line 12, and more written later");
    Screen box = Lines(0, 0), boxRetitled = Lines(0, 0);  // rows alike under a top row rewritten
    for (int r = 1; r < 25; ++r) PutRow(box, r, "\xba      \xba", 0x1F), PutRow(boxRetitled, r, "\xba      \xba", 0x1F);
    PutRow(box, 0, "Title");
    PutRow(boxRetitled, 0, "Another title");
    Screen page = Lines(0, 0);
    for (int r = 0; r < 25; ++r) PutRow(page, r, std::string(80, static_cast<char>(0xB0 + r % 3)), 0x1E);
    for (const Case& c : {
             Case{"the same screen", Lines(1), Lines(1), 0},
             Case{"a line feed on row 25", Lines(1), Lines(2), 1},
             // the bottom row took more bytes before it scrolled, and the next one began
             Case{"a row finished, then scrolled", Lines(1, 24, "line 2"), Lines(2, 23, "line 26 partly"), 1},
             Case{"three rows at once", Lines(1), Lines(4), 3},
             Case{"twenty-three rows at once", Lines(1), Lines(24), 23},
             Case{"a row written since the look", Lines(1), writtenAbove, 3},
             Case{"a cleared screen", Lines(1), cleared, 0},
             Case{"a cleared screen that held one row", topOnly, cleared, 0},
             Case{"a board page", Lines(1), page, 0},
             Case{"a new top row over rows alike", box, boxRetitled, 0},
             Case{"the top row written over", Lines(1), topWritten, 0},
             Case{"text on a cleared screen", cleared, topOnly, 0},
             // Blank lines that push the last text off: told from a clear by the cursor, which
             // a clear sends home and every scroll leaves on the last row.
             Case{"blank lines after the last text", Lines(1, 7), cleared, 7, true},
             Case{"a clear after the last text", Lines(1, 7), cleared, 0, false},
         }) {
        EXPECT_EQ(RowsScrolledUp(c.before.data(), c.after.data(), c.cursorStayedOnLastRow), c.rows) << c.what;
    }
}

// The one-row scroll a burst makes is told by one compare; its answers are those of the search.
TEST(ScrollSeen, TellsWhenEveryRowComparedMatched) {
    struct Case {
        const char* what;
        Screen before, after;
        int rows;
        bool rowsAlike;
        bool cursorStayedOnLastRow = false;
    };
    Screen bottomChanged = Lines(2, 23, "line 26 partly");
    PutRow(bottomChanged, 23, "line 25, and more written later");
    Screen middleWritten = Lines(2);
    PutRow(middleWritten, 10, "line 12, and more written later");
    Screen box = Lines(0, 0), boxRetitled = Lines(0, 0);
    for (int r = 1; r < 25; ++r) PutRow(box, r, "\xba      \xba", 0x1F), PutRow(boxRetitled, r, "\xba      \xba", 0x1F);
    PutRow(box, 0, "Title");
    PutRow(boxRetitled, 0, "Another title");
    Screen lastText = Lines(0, 0);
    PutRow(lastText, 0, "the last text");
    for (const Case& c : {
             Case{"one row, the rest unchanged", Lines(1), Lines(2), 1, true},
             Case{"one row, the new bottom rows changed", Lines(1), bottomChanged, 1, true},
             Case{"one row, a row written since the look", Lines(1), middleWritten, 1, false},
             Case{"two rows", Lines(1), Lines(3), 2, true},
             Case{"no scroll", Lines(1), Lines(1), 0, false},
             Case{"a changed top row over rows alike", box, boxRetitled, 0, false},
             // Rows alike under a shift of one, all blank: a scroll only where the cursor stayed.
             Case{"the last text pushed off by a blank line", lastText, Lines(0, 0), 1, true, true},
             Case{"the last text cleared", lastText, Lines(0, 0), 0, false, false},
         }) {
        const ScrollSeen seen = SeeScroll(c.before.data(), c.after.data(), c.cursorStayedOnLastRow);
        EXPECT_EQ(seen.rows, c.rows) << c.what;
        EXPECT_EQ(seen.rowsAlike, c.rowsAlike) << c.what;
        EXPECT_EQ(RowsScrolledUp(c.before.data(), c.after.data(), c.cursorStayedOnLastRow), c.rows) << c.what;
    }
}

// After every take the look is the screen, byte for byte, however it scrolled, whether it was told
// of the scroll, and wherever in its room it begins.
TEST(LookedScreen, IsTheScreenAfterEveryTake) {
    LookedScreen looked;
    int first = 0;
    Screen screen = Lines(first);
    looked.Take(screen.data(), {});
    for (int step = 0; step < 300; ++step) {
        const int shift = step % 7 == 6 ? 3 : 1;  // mostly a row at a time, now and then three
        first += shift;
        Screen next = Lines(first, 24, "line " + std::to_string(first + 24) + " partly");
        if (step % 11 == 10) PutRow(next, 5, "written since the look");
        const bool told = step % 5 == 4 && step % 11 > 0 && step % 11 < 10;  // not beside a row written
        if (told) {  // told of the scroll: the rows that stay are there already
            looked.MoveUp(shift);
            ASSERT_EQ(std::memcmp(looked.Rows(), next.data(), (25 - 1 - shift) * kRowBytes), 0) << step;
        }
        const ScrollSeen seen = SeeScroll(looked.Rows(), next.data());
        ASSERT_EQ(seen.rows, told ? 0 : shift) << step;
        looked.Take(next.data(), seen);
        ASSERT_EQ(std::memcmp(looked.Rows(), next.data(), next.size()), 0) << step;
        screen = next;
    }
    const Screen cleared = Lines(0, 0);
    looked.Take(cleared.data(), SeeScroll(looked.Rows(), cleared.data()));
    EXPECT_EQ(std::memcmp(looked.Rows(), cleared.data(), cleared.size()), 0);
}

// Told of every scroll, the look moves up with the screen through its room, and has only the
// rows that came in at the bottom to take.
TEST(LookedScreen, MovedUpWithTheScreenKeepsItsRows) {
    LookedScreen looked;
    int first = 0;
    looked.Take(Lines(first).data(), {});
    for (int step = 0; step < 300; ++step) {
        const int shift = step % 7 == 6 ? 3 : 1;
        first += shift;
        const Screen next = Lines(first);
        looked.MoveUp(shift);
        const int kept = 25 - 1 - shift;
        ASSERT_EQ(std::memcmp(looked.Rows(), next.data(), kept * kRowBytes), 0) << step;
        std::memcpy(looked.Rows() + kept * kRowBytes, next.data() + kept * kRowBytes, (25 - kept) * kRowBytes);
    }
}

std::vector<uint8_t> Row(const std::string& text, uint8_t attribute, uint8_t fill) {
    std::vector<uint8_t> row(kRowBytes);
    for (int c = 0; c < 80; ++c) {
        const bool inText = c < static_cast<int>(text.size());
        row[c * 2] = inText ? static_cast<uint8_t>(text[c]) : ' ';
        row[c * 2 + 1] = inText ? static_cast<uint8_t>(attribute + c % 2) : fill;
    }
    return row;
}

TEST(Scrollback, KeepsRowsWithTheirColoursAndDropsTheOldest) {
    Scrollback kept(3);
    const std::vector<std::vector<uint8_t>> rows = {
        Row("first", 0x1E, 0x07),
        Row("", 0x07, 0x40),  // a blank row on red
        Row(std::string(80, 'x'), 0x70, 0x07),  // a full one, no trailing blanks
        Row("  spaces inside  ", 0x0C, 0x0C),  // trailing blanks in the text's own colour
        Row(std::string(79, 'y') + " ", 0x02, 0x9F),  // a last cell of its own colour
    };
    for (const auto& row : rows) kept.Add(row.data());
    ASSERT_EQ(kept.Size(), 3u);
    std::vector<uint8_t> out(kRowBytes);
    for (size_t i = 0; i < 3; ++i) {
        kept.Read(i, out.data());
        EXPECT_EQ(out, rows[i + 2]) << i;
    }
    Scrollback none(0);
    none.Add(rows[0].data());
    EXPECT_EQ(none.Size(), 0u);
}

// Rows of every length and colouring, the longest among them, through a small scrollback and over
// several blocks of its bytes: after each one, the kept rows are the last ones added, oldest first.
TEST(Scrollback, KeepsTheLastRowsWhileRowsGoOut) {
    constexpr size_t kKept = 7;
    Scrollback kept(kKept);
    std::vector<std::vector<uint8_t>> added;
    std::vector<uint8_t> out(kRowBytes);
    for (int i = 0; i < 2000; ++i) {
        const std::string text(static_cast<size_t>(i * 37 % 81), static_cast<char>('a' + i % 26));
        added.push_back(Row(text, static_cast<uint8_t>(0x10 + i % 7), static_cast<uint8_t>(i % 3 ? 0x07 : 0x4F)));
        kept.Add(added.back().data());
        const size_t size = std::min(added.size(), kKept);
        ASSERT_EQ(kept.Size(), size) << i;
        for (size_t k = 0; k < size; ++k) {
            kept.Read(k, out.data());
            ASSERT_EQ(out, added[added.size() - size + k]) << "row " << k << " after " << i;
        }
    }
}

// A row's packed bytes, by both ways of packing: the format kept is exactly this.
TEST(PackRow, GivesLengthFillCharactersThenRunsOfAttributes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> row, packed;
    };
    std::vector<uint8_t> edgeRuns = Row(std::string(80, 'x'), 0x10, 0x10);  // runs of 63, 1, 16 cells
    for (int c = 0; c < 80; ++c) edgeRuns[c * 2 + 1] = c < 63 ? 0x1E : c == 63 ? 0x2F : 0x70;
    std::vector<uint8_t> edgePacked = {80, 0x70};
    edgePacked.insert(edgePacked.end(), 80, 'x');
    edgePacked.insert(edgePacked.end(), {63, 0x1E, 1, 0x2F, 16, 0x70});
    for (const Case& c : {
             Case{"text, then blanks in the fill",
                  Row("abc", 0x1E, 0x07),
                  {3, 0x07, 'a', 'b', 'c', 1, 0x1E, 1, 0x1F, 1, 0x1E}},
             Case{"a blank row", Row("", 0x07, 0x40), {0, 0x40}},
             Case{"blanks in another colour before the fill",
                  Row("  ", 0x0C, 0x00),
                  {2, 0x00, ' ', ' ', 1, 0x0C, 1, 0x0D}},
             Case{"runs ending at the 64th cell and after it", edgeRuns, edgePacked},
         }) {
        std::array<uint8_t, kPackedRowRoom> out{};
        for (auto pack : {PackRow, PackRowCellByCell}) {
            const size_t size = pack(c.row.data(), out.data());
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + size), c.packed) << c.what;
        }
    }
}

// A row of random characters on runs of `run` cells of an attribute (the first one shorter), then
// blanks: some in `fill`, the last cell's attribute, up to three before them in another; or, in a
// quarter of the rows, no blank at all.
std::vector<uint8_t> RandomRow(std::mt19937& random, int run, uint8_t fill) {
    std::vector<uint8_t> row(kRowBytes);
    const bool noBlank = random() % 4 == 0;
    const int blanks = noBlank ? 0 : static_cast<int>(random() % 81);
    const int otherBlanks = noBlank ? 0 : static_cast<int>(random() % 4);
    const int offset = static_cast<int>(random() % run);  // where the first whole run begins
    uint8_t attribute = static_cast<uint8_t>(random());
    for (int c = 0; c < 80; ++c) {
        if (c % run == offset) attribute += static_cast<uint8_t>(1 + random() % 255);  // a new one
        const uint8_t character = static_cast<uint8_t>(random());
        row[c * 2] = noBlank && character == ' ' ? '!' : character;
        row[c * 2 + 1] = attribute;
    }
    for (int c = std::max(0, 80 - blanks - otherBlanks); c < 80; ++c)
        row[c * 2] = ' ', row[c * 2 + 1] = c < 80 - blanks ? fill ^ 0x01 : fill;
    row[kRowBytes - 1] = fill;
    return row;
}

// Rows of every run length and tail, over many blocks and past the capacity: each comes back as
// it went in, and both ways of packing give the same bytes.
TEST(Scrollback, GivesBackEveryRowAsItWasAdded) {
    constexpr size_t kKept = 1000;
    constexpr int kAdded = 6000;
    std::mt19937 random(18);
    Scrollback kept(kKept);
    std::vector<std::vector<uint8_t>> added;
    std::vector<uint8_t> out(kRowBytes);
    std::array<uint8_t, kPackedRowRoom> fast{}, plain{};
    const uint8_t fills[] = {0x00, 0x07, 0x70, 0x4F};
    for (int i = 0; i < kAdded; ++i) {
        added.push_back(RandomRow(random, 1 + i % 80, fills[i / 80 % 4]));
        if (i % 97 == 0) added.back() = Row("", 0x07, fills[i % 4]);  // all blank
        const uint8_t* row = added.back().data();
        const size_t size = PackRow(row, fast.data());
        ASSERT_EQ(PackRowCellByCell(row, plain.data()), size) << i;
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), size), 0) << i;
        kept.Add(row);
        kept.Read(kept.Size() - 1, out.data());
        ASSERT_EQ(out, added.back()) << i;
    }
    ASSERT_EQ(kept.Size(), kKept);
    for (size_t k = 0; k < kKept; ++k) {
        kept.Read(k, out.data());
        ASSERT_EQ(out, added[kAdded - kKept + k]) << k;
    }
}

// The text of every row the watch kept, oldest first, trailing blanks left out.
std::vector<std::string> KeptTexts(const ScrollWatch& watch) {
    std::vector<std::string> texts;
    std::vector<uint8_t> row(kRowBytes);
    for (size_t i = 0; i < watch.Kept().Size(); ++i) {
        watch.Kept().Read(i, row.data());
        std::string text;
        for (int column = 0; column < 80; ++column) text += static_cast<char>(row[column * 2]);
        texts.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return texts;
}

TEST(ScrollWatch, KeepsTheRowsThatLeaveTheTopHoweverTheScreenMoved) {
    Screen page;
    for (int r = 0; r < 25; ++r) PutRow(page, r, "board page row " + std::to_string(r), 0x1F);
    Screen blank;
    for (int r = 0; r < 25; ++r) PutRow(blank, r, "");
    struct Case {
        const char* name;
        Screen after;  // the screen at the next look, from Lines(0) at the first
        int cursorRow0;
        int kept;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"a scroll of three, found by comparing", Lines(3), 23, 3, {"line 0", "line 1", "line 2"}},
        {"a scroll of one with the cursor on row 25", Lines(1, 24, "> "), 24, 1, {"line 0"}},
        {"the same screen", Lines(0), 23, 0, {}},
        {"a new board page", page, 0, 0, {}},
        {"a cleared screen", blank, 0, 0, {}},
    };
    for (const Case& c : cases) {
        ScrollWatch watch(100);
        const Screen first = Lines(0);
        EXPECT_EQ(watch.Look(first.data(), 23, true), 0) << c.name;  // the first look keeps nothing
        EXPECT_EQ(watch.Look(c.after.data(), c.cursorRow0, true), c.kept) << c.name;
        EXPECT_EQ(KeptTexts(watch), c.texts) << c.name;
    }
}

TEST(ScrollWatch, AScrollToldIsKeptOnceAndTheLookMovesWithIt) {
    ScrollWatch watch(100);
    Screen screen = Lines(0);
    watch.Look(screen.data(), 23, true);
    // The console tells of a scroll of two: first a look for scrolls made since, then the rows.
    EXPECT_EQ(watch.Look(screen.data(), 23, false), 0);
    watch.Leaving(screen.data(), 2);
    screen = Lines(2);  // the scroll made
    EXPECT_EQ(watch.Look(screen.data(), 23, true), 0);  // not found again by comparing
    EXPECT_EQ(KeptTexts(watch), (std::vector<std::string>{"line 0", "line 1"}));
    screen = Lines(5);  // then one the PC did not tell of
    EXPECT_EQ(watch.Look(screen.data(), 23, true), 3);
    EXPECT_EQ(KeptTexts(watch), (std::vector<std::string>{"line 0", "line 1", "line 2", "line 3", "line 4"}));

    ScrollWatch none(0);
    EXPECT_FALSE(none.Watching());
}

TEST(ScrollbackSetting, TakesRowsFromNoneToAMillionAndRefusesTheRest) {
    struct Case {
        const char* value;
        size_t rows;
        bool refused;
    };
    for (const Case& c : {
             Case{nullptr, kDefaultScrollbackRows, false},
             Case{"0", 0, false},
             Case{"250", 250, false},
             Case{"1000000", 1'000'000, false},
             Case{"1000001", kDefaultScrollbackRows, true},
             Case{"99999999999999999999", kDefaultScrollbackRows, true},
             Case{"-5", kDefaultScrollbackRows, true},
             Case{"12 rows", kDefaultScrollbackRows, true},
         }) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            ::setenv("RILO_SCROLLBACK", c.value, 1);
        else
            ::unsetenv("RILO_SCROLLBACK");
        const Settings s = ReadSettings();
        EXPECT_EQ(s.scrollbackRows, c.rows);
        EXPECT_EQ(s.refused.size(), c.refused ? 1u : 0u);
    }
    ::unsetenv("RILO_SCROLLBACK");
}

TEST(AnsiSetting, BbsTurnsTheBoardModeOnAndAnythingElseIsTheClassic) {
    struct Case {
        const char* value;
        pc::AnsiMode mode;
        bool refused;
    };
    for (const Case& c : {Case{nullptr, pc::AnsiMode::Classic, false}, Case{"classic", pc::AnsiMode::Classic, false},
                          Case{"bbs", pc::AnsiMode::Board, false}, Case{"BBS!", pc::AnsiMode::Classic, true}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            ::setenv("RILO_ANSI", c.value, 1);
        else
            ::unsetenv("RILO_ANSI");
        const Settings s = ReadSettings();
        EXPECT_EQ(s.ansi, c.mode);
        EXPECT_EQ(s.refused.size(), c.refused ? 1u : 0u);
    }
    ::unsetenv("RILO_ANSI");
}

}  // namespace
}  // namespace host
