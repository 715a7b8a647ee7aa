/*
 * Checks how the terminal takes the bytes a host sends: page requests, the quit, the
 * identification request, late followers and escapes meant for the renderer. A test writes
 * BOARD.CLR, queues bytes at set milliseconds on the script that Power returns, then calls Run,
 * which plays the terminal to its end. It then judges the taken bytes with the screen recorded at
 * each, the text sent back, or the count of host bytes left over. ScreenAfter wraps those steps
 * for tests that need just the final picture.
 */
#include "pc/clock.h"
#include "pc/video.h"
#include "pc/ansi_mode.h"
#include "term/term.h"
#include "tests/term/term_run.h"

namespace termtest {
namespace {

const std::string kQuit = "\x1bQ";

std::string Blank() {
    std::string s;
    for (int i = 0; i < 2000; ++i) s += std::string(" \x07");
    return s;
}

// Rows count from 1 and a cell is a character byte and an attribute byte, so row 2 begins at index
// 160.
std::string RowOf(const std::string& screen, int row) {
    std::string text;
    for (int col = 0; col < 80; ++col) text += screen[static_cast<size_t>(((row - 1) * 80 + col) * 2)];
    return text;
}

class HostBytes : public TermRun {
protected:
    // The host's bytes at 1 ms and its quit at `quitAtMs`; the screen as the quit arrives.
    std::string ScreenAfter(const std::string& bytes, const std::string& board = Board(2), uint64_t quitAtMs = 100) {
        dir.Write("BOARD.CLR", board);
        Script& s = Power();
        s.HostBytes(1, "\x1b[2J" + bytes);  // the start-up lines out of the way
        s.HostBytes(quitAtMs, kQuit);
        outcome = Run({"1", "2400"});
        EXPECT_EQ(outcome.status, 0);
        // A byte's picture is taken before the byte itself is drawn, so the one kept with the end
        // of the quit shows everything sent ahead of it.
        return TakenBytes().empty() ? std::string() : TakenBytes().back().screen;
    }
    Outcome outcome;
};

TEST_F(HostBytes, PageBytesNameTheirPagesFromMemoryAndFromTheFile) {
    struct Case {
        char byte;
        int page;
    };
    // A byte names the page at its distance from '0': 'C' is 67 - 48 = 19. The characters '.', '-'
    // and '+' lie below '0' and stand in for pages 10, 11 and 13.
    const std::vector<Case> cases = {{'0', 0},  {'9', 9},  {'.', 10}, {':', 10}, {'-', 11}, {';', 11},
                                     {'<', 12}, {'+', 13}, {'=', 13}, {'?', 15}, {'@', 16}, {'C', 19}};
    for (int pages : {16, 20}) {  // 16 pages fit the pool; 20 are read from the open file
        for (const Case& c : cases) {
            const std::string shown = ScreenAfter(std::string("\x1bM") + c.byte, Board(pages));
            EXPECT_EQ(term::BoardInMemory, pages == 16);
            if (c.page < pages)
                EXPECT_EQ(shown, BoardPage(c.page)) << c.byte << " in " << pages << " pages";
            else
                EXPECT_EQ(RowOf(shown, 1), RowOf(Blank(), 1)) << c.byte << " in " << pages << " pages";
        }
    }
}

TEST_F(HostBytes, APageLeavesTheCursorAndColoursWhereTheHostLeftThem) {
    // After ab the cursor waits in column 3, so cd replaces the g and e of the page's own text and
    // leaves the cursor in column 5.
    const std::string shown = ScreenAfter("\x1b[1;31mab\x1bM1cd", Board(2));
    const Taken& last = TakenBytes().back();
    EXPECT_EQ(last.column, 5);
    EXPECT_EQ(last.row, 1);
    EXPECT_EQ(RowOf(shown, 1).substr(0, 8), "pacd 1BB") << "cd goes on after ab, over the page";
    EXPECT_EQ(static_cast<uint8_t>(shown[1]), 2) << "the page's own attribute";
    // Index 5 is the attribute of column 3, where the c went: red is 4 in the PC's colours and
    // bold adds 8, giving 0Ch.
    EXPECT_EQ(static_cast<uint8_t>(shown[5]), 0x0C) << "the host's colours go on";
}

TEST_F(HostBytes, PageBytesThatNameNoPageShowAndDrawNothing) {
    // The byte after ESC M is used up even when it names no page, or it would show between y and
    // z. An ESC there does not begin a new sequence with the z.
    for (const std::string& bytes :
         {std::string("\x1bM9"), std::string("\x1bM "), std::string("\x1bM\x1b"), std::string("\x1bM\x2f")}) {
        const std::string shown = ScreenAfter("xy" + bytes + "z", Board(5));
        EXPECT_EQ(RowOf(shown, 1).substr(0, 4), "xyz ") << ::testing::PrintToString(bytes);
    }
}

TEST_F(HostBytes, EscapesOtherThanTheGamesReachTheRenderer) {
    struct Case {
        std::string bytes;
        std::string row1;
    };
    // A literal is split where the hex escape would swallow the A as one more digit; the last
    // gives its length because its 00h would end a plain C string.
    const std::vector<Case> cases = {
        {"\x1b\x1b[", "\x1b\x1b["},  // ESC ESC: two glyphs, the "[" after them text
        {"ab\x1b[2Jc", "c"},  // ESC "[" goes on as a sequence
        {"\x1b"
         "A",
         "\x1b"
         "A"},  // ESC and any other byte
        {std::string("ab\x1b\x00[2Jc", 8), "c"},  // the 00h is dropped: the renderer saw ESC "[" "2" "J"
    };
    for (const Case& c : cases) {
        const std::string shown = ScreenAfter(c.bytes);
        EXPECT_EQ(RowOf(shown, 1).substr(0, c.row1.size() + 1), c.row1 + " ") << ::testing::PrintToString(c.bytes);
    }
}

// The board mode: its renderer draws, its answers go out through the program's own link, and the
// game's own sequences still come first.
TEST_F(HostBytes, InBoardModeTheGamesSequencesComeFirstAndQueriesAreAnswered) {
    // The mode is a global that outlasts a run, so the destructor puts Classic back for later
    // tests however this one is left.
    struct BoardMode {
        BoardMode() { pc::ActiveAnsiMode = pc::AnsiMode::Board; }
        ~BoardMode() { pc::ActiveAnsiMode = pc::AnsiMode::Classic; }
    } boardMode;
    // The moves by 255 stop at the screen's edge, so the position query answers row 25, column 80;
    // the status and identity queries add their answers in the order asked.
    std::string shown = ScreenAfter("\x1b[?25l\x1b]0;title\a" "ab\x1b[2K\x1b[255B\x1b[255C\x1b[6n\x1b[5n\x1b[c");
    EXPECT_EQ(SentText(), "\x1b[25;80R\x1b[0n\x1b[?1;0c");
    EXPECT_EQ(RowOf(shown, 1), RowOf(Blank(), 1)) << "the line erased whole, the sequences leaving nothing";
    shown = ScreenAfter("ab\x1bM1cd", Board(2));
    EXPECT_EQ(RowOf(shown, 1).substr(0, 8), "pacd 1BB") << "the page shown, the text going on over it";
    Script& s = Power();
    s.HostBytes(1, "a" + kQuit + "b");
    EXPECT_EQ(Run({"1", "2400"}).status, 0);
    EXPECT_EQ(HostBytesLeft(), 1u) << "the quit ends the run at once";
}

TEST_F(HostBytes, QuitUnlessAutoQuitIsOff) {
    dir.Write("BOARD.CLR", Board(1));
    Script& s = Power();
    s.HostBytes(1, "\x1b[2Ja" + kQuit + "b");
    EXPECT_EQ(Run({"1", "2400"}).status, 0);
    EXPECT_EQ(HostBytesLeft(), 1u) << "the quit ends the run at once";

    // With AQ- the quit no longer ends the run, so the b is taken too, and a key with character 0
    // and scan code 2Dh, Alt-X, ends it at 500 ms.
    Script& again = Power();
    again.HostBytes(1, "\x1b[2Ja" + kQuit + "b");
    again.Key(500, 0, 0x2D);
    EXPECT_EQ(Run({"1", "2400", "AQ-"}).status, 0);
    EXPECT_EQ(HostBytesLeft(), 0u);
    ASSERT_FALSE(TakenBytes().empty());
    EXPECT_EQ(RowOf(TakenBytes().back().screen, 1).substr(0, 3), "a  ") << "nothing shown for the quit";
}

struct Reply {
    const char* name;
    std::string reply;  // empty: no reply at all
    std::vector<std::string> lines;
    uint64_t pauseMs;
};

TEST_F(HostBytes, IdentificationExchangeAnswersAndReportsTheReply) {
    const std::vector<Reply> cases = {
        {"ack", "\x06", {"RiloComm uplink established\x07"}, 1000},
        {"refused", "\x0f", {"This version is no longer supported!\x07\x07\x07"}, 1000},
        {"ascii nak",
         "\x15",
         {"Unknown reply from Zandervale", "Expected NAK or ACK response", "Received character with ASCII value 21"},
         5000},
        {"none",
         "",
         {"\x07Unknown reply from Zandervale", "Expected NAK or ACK response", "Received character with ASCII value 0"},
         5000},
    };
    for (const Reply& c : cases) {
        dir.Write("BOARD.CLR", Board(1));
        Script& s = Power();
        s.HostBytes(1, "\x1b\xff");
        // The reply, or the time-out; then the host's next byte, which waits for the pause.
        const uint64_t replyAt = c.reply.empty() ? 1 + 30'000 : 20;
        if (!c.reply.empty()) s.HostBytes(replyAt, c.reply);
        // The Z arrives 500 ms after the reply, inside even the shortest pause, so the moment it
        // is taken shows when the pause ended: with ack it comes at 520 ms and is taken from 1020
        // ms on.
        s.HostBytes(replyAt + 500, "Z" + kQuit);
        const Outcome run = Run({"1", "2400"});
        EXPECT_EQ(SentText(),
                  "\x06"
                  "C")
            << c.name;
        // Two empty lines must stand before the report; the report is found by its first line, and
        // the distance check below keeps the step back of two inside the list.
        std::vector<std::string> tail = {"", ""};
        tail.insert(tail.end(), c.lines.begin(), c.lines.end());
        auto lines = run.Lines();
        // What follows the report is the host's Z and the banner's part of the screen; take the report.
        auto from = std::find(lines.begin(), lines.end(), tail[2]);
        ASSERT_NE(from, lines.end()) << c.name << "\n" << run.out;
        ASSERT_GE(from - lines.begin(), 2);
        EXPECT_EQ(std::vector<std::string>(from - 2, from + static_cast<long>(c.lines.size())), tail) << c.name;
        const auto& taken = TakenBytes();
        auto z = std::find_if(taken.begin(), taken.end(), [](const Taken& t) { return t.byte == 'Z'; });
        ASSERT_NE(z, taken.end());
        EXPECT_GE(z->atMs, replyAt + c.pauseMs) << c.name;
        EXPECT_LT(z->atMs, replyAt + c.pauseMs + 50) << c.name;
    }
}

TEST_F(HostBytes, FollowerBytesAreAwaitedThirtySeconds) {
    struct Case {
        std::string first;
        uint64_t followerAtMs;
        std::string follower;
        bool quitsEarly;
        std::string row1;  // at the last quit, when the early one did not end the run
    };
    // The wait starts at about 0 ms, with the ESC or the M, so a follower at 29,990 ms is just in
    // time and one at 30,100 ms too late.
    const std::vector<Case> cases = {
        {"\x1b", 29'990, "Q", true, ""},
        {"\x1b", 30'100, "Q", false, "\x1bQ"},  // the ESC went alone to the renderer, the Q after it
        {"\x1bM", 29'990, "1", false, "page 1"},
        {"\x1bM", 30'100, "1", false, "1"},  // no page, and the late byte is text
    };
    for (const Case& c : cases) {
        dir.Write("BOARD.CLR", Board(2));
        Script& s = Power();
        s.HostBytes(0, "\x1b[2J" + c.first);
        s.HostBytes(c.followerAtMs, c.follower);
        s.HostBytes(40'000, kQuit);
        const Outcome run = Run({"1", "2400"});
        const std::string what = ::testing::PrintToString(c.first) + " " + std::to_string(c.followerAtMs);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.find('\x07') != std::string::npos, c.followerAtMs > 30'000)
            << "a bell at the time-out: " << what;
        if (c.quitsEarly) {
            // The two left are the ESC and Q queued for 40,000 ms.
            EXPECT_EQ(HostBytesLeft(), 2u) << what;
        } else {
            ASSERT_EQ(HostBytesLeft(), 0u) << what;
            EXPECT_EQ(RowOf(TakenBytes().back().screen, 1).substr(0, c.row1.size()), c.row1) << what;
        }
    }
}

}  // namespace
}  // namespace termtest
