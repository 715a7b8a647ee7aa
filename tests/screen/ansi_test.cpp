// The renderer through RenderByte onto video memory, read back as cells and the BIOS cursor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/ports.h"
#include "pc/speaker.h"
#include "screen_fixture.h"

namespace {

using screen::console::MoveCursor;
using screen_test::Position;

#define ESC "\x1b"

class Renderer : public screen_test::ScreenFixture {};

struct MoveCase {
    const char* input;
    Position start;
    Position expected;
};

// Each case starts from `start` with nothing drawn and checks where the cursor ends.
TEST_F(Renderer, CursorCommandsAndControlBytes) {
    const MoveCase cases[] = {
        {ESC "[5;10H", {1, 1}, {10, 5}},
        {ESC "[H", {10, 5}, {1, 1}},
        {ESC "[0;0H", {10, 5}, {1, 1}},
        {ESC "[;5H", {10, 5}, {5, 1}},
        {ESC "[5H", {10, 7}, {1, 5}},
        {ESC "[25;80f", {1, 1}, {80, 25}},
        {ESC "[26;1H", {10, 5}, {10, 5}},  // off the screen: ignored, not clamped
        {ESC "[1;81H", {10, 5}, {10, 5}},
        {ESC "[99A", {10, 5}, {10, 1}},
        {ESC "[A", {10, 5}, {10, 4}},
        {ESC "[0A", {10, 5}, {10, 5}},
        {ESC "[3B", {10, 5}, {10, 8}},
        {ESC "[99B", {10, 5}, {10, 25}},
        {ESC "[5C", {78, 5}, {80, 5}},
        {ESC "[C", {78, 5}, {79, 5}},
        {ESC "[2D", {10, 5}, {8, 5}},
        {ESC "[99D", {10, 5}, {1, 5}},
        {ESC "[2;123A", {10, 5}, {10, 3}},  // only the first parameter is read
        {ESC "[s" ESC "[H" ESC "[u", {33, 12}, {33, 12}},
        {ESC "[s" ESC "[u" ESC "[H" ESC "[u", {33, 12}, {1, 1}},  // restored at most once
        {ESC "[u", {33, 12}, {33, 12}},
        {"\t", {1, 3}, {8, 3}},
        {"\t", {8, 3}, {16, 3}},
        {"\t", {71, 3}, {72, 3}},
        {"\t", {72, 3}, {1, 4}},
        {"\t", {79, 3}, {1, 4}},
        {"\t", {80, 3}, {1, 4}},
        {"\v", {33, 12}, {1, 1}},
        {"\r", {33, 12}, {1, 12}},
        {"\n", {33, 12}, {33, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        PowerOn({.virtualClock = true});
        MoveCursor(c.start.column, c.start.row);
        Render(c.input);
        EXPECT_EQ(Cursor(), c.expected);
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(Text(row), "") << "row " << row;
    }
}

struct TextCase {
    const char* input;
    std::string row1;  // what row 1 shows afterwards
    Position cursor;
};

// Malformed and unsupported sequences show as text, ESC as its glyph.
TEST_F(Renderer, WhatItDoesNotRecogniseShowsAsText) {
    const TextCase cases[] = {
        {ESC "X", "\x1bX", {3, 1}},
        {ESC ESC "[", "\x1b\x1b[", {4, 1}},
        {ESC "[?7h", "\x1b[?7h", {6, 1}},
        {ESC "[5[", "\x1b[5[", {5, 1}},
        {ESC "[5" ESC "[1m", "\x1b[5\x1b[1m", {8, 1}},  // the second ESC starts nothing
        {ESC "[100;5H", "\x1b[100;5H", {1, 1}},  // shown, then the command goes on with -1
        {ESC "[123K", "", {1, 1}},  // K reads no parameter
        {ESC "[123J", "\x1b[123J", {7, 1}},  // abandoned: shown, nothing erased
        {ESC "[;m", "", {1, 1}},
        {"abc" ESC "[m", "abc", {4, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        PowerOn({.virtualClock = true});
        Render(c.input);
        EXPECT_EQ(Text(1), c.row1);
        EXPECT_EQ(Cursor(), c.cursor);
        EXPECT_EQ(screen::ansi::Renderer.SequenceBuffer.length, 0);
    }
}

TEST_F(Renderer, FlushesASequenceThatGrowsPastFiftyCharacters) {
    const std::string digits48(48, '1');
    Render(ESC "[" + digits48);
    EXPECT_EQ(Text(1), "");
    EXPECT_EQ(screen::ansi::Renderer.SequenceBuffer.length, 50);
    Render("1");  // the 49th parameter character: all 51 characters show
    EXPECT_EQ(Text(1), "\x1b[" + digits48 + "1");
    EXPECT_EQ(screen::ansi::Renderer.SequenceBuffer.length, 0);
    Render("2m");  // and what follows is plain text
    EXPECT_EQ(Text(1), "\x1b[" + digits48 + "12m");
}

struct ColourCase {
    const char* input;
    std::vector<uint8_t> attributes;  // of the cells drawn on row 1, in order
};

TEST_F(Renderer, ColourCommandsAndTheirQuirks) {
    const ColourCase cases[] = {
        {ESC "[1;31mA", {0x0C}},
        {ESC "[5;32;44mA", {0x92}},
        {ESC "[1mA" ESC "[32mB", {0x0F, 0x0A}},  // Bold lasts across colour changes
        {ESC "[0;7mA" ESC "[31mB", {0x70, 0x47}},  // each application exchanges again
        {ESC "[7mA" ESC "[7mB", {0x70, 0x07}},
        {ESC "[0;1;7mA", {0x70}},  // the bright bit went to the background
        {ESC "[5mA", {0x87}},
        {ESC "[1;31m" ESC "[mA", {0x07}},
        {ESC "[1;31m" ESC "[0mA", {0x07}},
        {ESC "[31m" ESC "[;mA", {0x04}},
        {ESC "[31;99mA", {0x04}},
        {ESC "[38mA", {0x07}},
        {ESC "[34;43mA", {0x61}},
        {ESC "[37;40mA", {0x07}},
        {ESC "[1;234mA", {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},  // shown bright
        {ESC "[44mA\rB", {0x17}},  // B overwrote A; CR's black background does not last
        {ESC "[7mAB", {0x70, 0x70}},  // exchanged once for the command, not again for each byte
        {ESC "[31m" ESC "[;32mA", {0x02}},  // the empty first parameter is 0, a reset
        // ANSI's black, red, green, yellow, blue, magenta, cyan, white in the PC's numbering.
        {ESC "[30;47mA" ESC "[31;46mB" ESC "[32;45mC" ESC "[33;44mD" ESC "[34;43mE" ESC "[35;42mF" ESC "[36;41mG" ESC
             "[37;40mH",
         {0x70, 0x34, 0x52, 0x16, 0x61, 0x25, 0x43, 0x07}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        PowerOn({.virtualClock = true});
        Render(c.input);
        ASSERT_EQ(Cursor().column, static_cast<int>(c.attributes.size()) + 1);
        for (size_t i = 0; i < c.attributes.size(); ++i)
            EXPECT_EQ(Attr(static_cast<int>(i) + 1, 1), c.attributes[i]) << "cell " << i + 1;
    }
}

struct EraseCase {
    const char* input;
    // Blank rows [firstRow, lastRow]; on the cursor's row 10 the blank columns [firstColumn, lastColumn].
    int firstRow, lastRow, firstColumn, lastColumn;
    Position cursor;
};

// From a full screen with the cursor at column 40 of row 10 and the console in yellow on blue.
TEST_F(Renderer, ErasesLeaveBlanksOnBlack) {
    const EraseCase cases[] = {
        {ESC "[0J", 11, 25, 1, 80, {40, 10}}, {ESC "[J", 11, 25, 1, 80, {40, 10}}, {ESC "[1J", 1, 9, 1, 80, {40, 10}},
        {ESC "[2J", 1, 25, 1, 80, {1, 1}},    {"\f", 1, 25, 1, 80, {1, 1}},        {ESC "[3J", 0, -1, 0, -1, {40, 10}},
        {ESC "[99J", 0, -1, 0, -1, {40, 10}}, {ESC "[K", 0, -1, 40, 80, {40, 10}}, {ESC "[1K", 0, -1, 40, 80, {40, 10}},
        {ESC "[2K", 0, -1, 40, 80, {40, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        PowerOn({.virtualClock = true});
        Fill('x', 0x1E);
        MoveCursor(40, 10);
        screen::console::SetForeground(14);
        screen::console::SetBackground(1);
        screen::ansi::Renderer.Foreground = 14;
        screen::ansi::Renderer.Background = 1;
        Render(c.input);
        EXPECT_EQ(Cursor(), c.cursor);
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                const bool blank = (row >= c.firstRow && row <= c.lastRow) ||
                                   (row == 10 && ((c.firstRow <= 10 && c.lastRow >= 10) ||
                                                  (column >= c.firstColumn && column <= c.lastColumn)));
                ASSERT_EQ(Char(column, row), blank ? ' ' : 'x') << "column " << column << " row " << row;
                ASSERT_EQ(Attr(column, row), blank ? 0x0E : 0x1E) << "column " << column << " row " << row;
            }
        }
    }
}

TEST_F(Renderer, EraseOfTheWholeScreenLeavesTheWindowWhole) {
    MoveCursor(40, 10);
    Render(ESC "[0J" ESC "[25;80H");
    EXPECT_EQ(Cursor(), (Position{80, 25}));
    Render(ESC "[1J" ESC
               "[1;1H"
               "A");
    EXPECT_EQ(Char(1, 1), 'A');
}

TEST_F(Renderer, Backspace) {
    Fill('x', 0x07);
    MoveCursor(1, 5);
    Render("\b");
    EXPECT_EQ(Cursor(), (Position{80, 4}));
    EXPECT_EQ(Char(80, 4), ' ');
    EXPECT_EQ(Char(79, 4), 'x');
    EXPECT_EQ(Char(1, 5), 'x');

    MoveCursor(10, 7);
    Render("\b");
    EXPECT_EQ(Cursor(), (Position{9, 7}));
    EXPECT_EQ(Char(9, 7), ' ');
    EXPECT_EQ(Char(10, 7), 'x');

    MoveCursor(1, 1);
    Render("\b");
    EXPECT_EQ(Cursor(), (Position{1, 1}));
    EXPECT_EQ(Char(1, 1), 'x');
}

TEST_F(Renderer, BellSoundsTwoKilohertzForSeventyFiveMillisecondsAndWritesNothing) {
    std::vector<std::pair<uint64_t, bool>> speaker;  // (time, sounding) at each write to port B
    pc::SetPortTrace([&](bool isWrite, uint16_t port, uint8_t) {
        if (isWrite && port == pc::speaker::kPortB) speaker.emplace_back(pc::clock::NowUs(), false);
    });
    const uint64_t start = pc::clock::NowUs();
    Render("\a");
    pc::SetPortTrace(nullptr);
    ASSERT_EQ(speaker.size(), 2u);
    EXPECT_EQ(speaker[1].first - speaker[0].first, 75'000u);
    EXPECT_GE(pc::clock::NowUs() - start, 75'000u);
    EXPECT_NEAR(pc::speaker::FrequencyHz(), 2000, 5);
    EXPECT_FALSE(pc::speaker::Sounding());
    EXPECT_EQ(Text(1), "");
    EXPECT_EQ(Cursor(), (Position{1, 1}));
}

// A line feed scrolls in a row on black; a wrap past column 80 or a tab's new line, one in the
// renderer's colours.
TEST_F(Renderer, ScrollsAtTheBottom) {
    const struct {
        const char* input;
        uint8_t newRowAttribute;
    } cases[] = {
        {ESC "[44m" ESC "[25;1HA\n", 0x07},
        {ESC "[44m" ESC "[25;80HA", 0x17},
        {ESC "[44m" ESC "[25;75HA\t", 0x17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        PowerOn({.virtualClock = true});
        Render("top");
        Render(c.input);
        EXPECT_EQ(Cursor().row, 25);
        EXPECT_EQ(Text(24).substr(Text(24).size() - 1), "A");
        EXPECT_EQ(Text(1), "");  // "top" went off the screen
        EXPECT_EQ(Text(25), "");
        EXPECT_EQ(Attr(1, 25), c.newRowAttribute);
        EXPECT_EQ(Attr(80, 25), c.newRowAttribute);
    }
}

TEST_F(Renderer, EveryOtherByteIsAGlyph) {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (b < 7 || b > 13) bytes += static_cast<char>(b);
    bytes.erase(bytes.find('\x1b'), 1);
    Render(bytes);
    std::string shown;
    for (int i = 0; i < static_cast<int>(bytes.size()); ++i) shown += static_cast<char>(Char(i % 80 + 1, i / 80 + 1));
    EXPECT_EQ(shown, bytes);
}

TEST_F(Renderer, StateAfterReset) {
    Render(ESC "[1;5;7;31;42m" ESC "[s" ESC "[5");
    screen::ansi::ResetRenderer();
    const auto& r = screen::ansi::Renderer;
    EXPECT_EQ(r.SequenceBuffer.length, 0);
    EXPECT_EQ(r.SavedRow, -1);
    EXPECT_EQ(r.SavedColumn, -1);
    EXPECT_EQ(r.Foreground, 7);
    EXPECT_EQ(r.Background, 0);
    EXPECT_FALSE(r.AttributesChanged || r.Bold || r.Blink || r.Reverse);
}

// Two paths to the same screen: the console writing into the adapter, or through the video BIOS.
TEST_F(Renderer, SameScreenWithAndWithoutDirectWrites) {
    const std::string stream =
        ESC "[2J" ESC "[1;33;44mHello\r\n\tworld" ESC "[10;70H" ESC "[7mwrapping past the edge" ESC "[s\b\b" ESC
            "[K" ESC "[u" ESC "[0J" ESC "[25;1H\n\n" ESC "[0mdone";
    Render(stream);
    std::vector<uint8_t> direct(Shown(), Shown() + pc::video::kScreenBytes);
    const Position directCursor = Cursor();
    PowerOn({.virtualClock = true});
    screen::console::DirectScreenWrite = false;
    Render(stream);
    EXPECT_EQ(std::vector<uint8_t>(Shown(), Shown() + pc::video::kScreenBytes), direct);
    EXPECT_EQ(Cursor(), directCursor);
}

std::string ReadArt(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Real ANSI art: both ways of writing give the same screen, and a piece checked against
// ansilove's picture has its words where that shows them. Our own copy always runs; the shared
// corpus beside the repository too, where there is one.
TEST_F(Renderer, RealArtRendersTheSameBothWays) {
    std::vector<std::filesystem::path> folders{RILO_ART};
    if (const std::filesystem::path shared = RILO_ART_CORPUS; !shared.empty() && std::filesystem::is_directory(shared))
        folders.push_back(shared);
    for (const auto& folder : folders) {
        int files = 0, checked = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.path().extension() != ".ans") continue;
            SCOPED_TRACE(entry.path().string());
            ++files;
            const std::string art = ReadArt(entry.path());
            PowerOn({.virtualClock = true});
            Render(art);
            const std::vector<uint8_t> direct(Shown(), Shown() + pc::video::kScreenBytes);
            const Position cursor = Cursor();
            PowerOn({.virtualClock = true});
            screen::console::DirectScreenWrite = false;
            Render(art);
            EXPECT_EQ(std::vector<uint8_t>(Shown(), Shown() + pc::video::kScreenBytes), direct);
            EXPECT_EQ(Cursor(), cursor);
            if (entry.path().filename() == "bs-ansilove.ans") {
                ++checked;
                EXPECT_EQ(Text(2).find("ansi"), 50u);
                EXPECT_EQ(Attr(51, 2), 0x08);
                EXPECT_EQ(Text(22).find("love"), 32u);
            }
        }
        EXPECT_GT(files, 0) << folder;
        if (folder == RILO_ART) {
            EXPECT_EQ(checked, 1) << "bs-ansilove.ans is not in " << folder;
        }
    }
}

}  // namespace
