/*
 * Feeds scripted keystrokes to the terminal's main loop and checks what goes to the host and what
 * the shell escape does to screen, cursor, mouse pointer and memory pool. The escape is observed
 * from a hook that runs as the interpreter takes over: it records the screen at that moment and
 * may then scribble on it. The host's later bytes show whether the old state came back. Hook,
 * environment and script must be in place before Run.
 */
#include <fstream>
#include <string>

#include "pc/dos_env.h"
#include "pc/memory.h"
#include "pc/mouse.h"
#include "pc/video.h"
#include "screen/console.h"
#include "term/term.h"
#include "tests/term/term_run.h"

namespace termtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Extended keys arrive with character 0, and the scan code alone tells them apart.
constexpr uint8_t kAltJ = 0x24, kAltX = 0x2D;
const std::string kNoMemory = "NOT ENOUGH MEMORY AVAILABLE TO JUMP TO OPERATING SYSTEM";

std::string RowOf(const std::string& screen, int row) {
    std::string text;
    for (int col = 0; col < 80; ++col) text += screen[static_cast<size_t>(((row - 1) * 80 + col) * 2)];
    return text;
}

class Keys : public TermRun {
protected:
    void SetUp() override { dir.Write("BOARD.CLR", Board(1)); }
};

TEST_F(Keys, CharactersGoToTheHostUnchangedAndExtendedKeysOtherThanOursAreDropped) {
    Script& s = Power();
    const std::string typed = "a\r\x08\x1b\x03\x01\x1a ~\xe1";
    // The cast keeps E1h at 225 where char is signed. The scan code is the same for the whole
    // string, so only the character can decide what is sent.
    for (char c : typed) s.Key(1, static_cast<uint8_t>(c), 0x10);
    s.Key(1, 0, 0x3B);  // F1
    s.Key(1, 0, 0x48);  // cursor up
    s.Key(1, 0, 0x1E);  // Alt-A
    // An ordinary key after the dropped ones shows that they did not stop the loop or leave
    // anything behind.
    s.Key(1, 'z', 0x2C);
    s.Key(5, 0, kAltX);
    const Outcome run = Run({"1", "2400"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(SentText(), typed + "z");
}

TEST_F(Keys, AltXWaitsForThePassThatFindsNoHostByte) {
    Script& s = Power();
    // Both are there before the loop's first pass, the key first.
    s.Key(0, 0, kAltX);
    // Six bytes: three letters, then ESC, M and the page byte. All must be taken although Alt-X
    // was there first.
    s.HostBytes(0, "abc\x1bM0");
    EXPECT_EQ(Run({"1", "2400"}).status, 0);
    EXPECT_EQ(HostBytesLeft(), 0u) << "host output goes first";
    EXPECT_EQ(TakenBytes().size(), 6u);
}

// The shell escape, seen from inside the interpreter through the presenter's hand-over hook.
class ShellEscape : public Keys {
protected:
    // What the hook found on entry. The flag tells an interpreter that never ran from one that saw
    // a blank screen.
    struct Seen {
        bool ran = false;
        std::string row1;
        uint8_t attribute1 = 0;  // of the top-left cell
        int column = 0, row = 0;
    } seen;
    void WatchShell(const std::string& scribble = "") {
        // The text is captured by value, because the hook runs later, inside Run, when WatchShell
        // has long returned.
        pc::dos::SetExecHooks(
            [this, scribble] {
                // Everything is recorded before the scribble, which would otherwise overwrite row
                // 1.
                seen.ran = true;
                seen.row1 = Row(1);
                seen.attribute1 = pc::video::Memory(term::ScreenSegment)[1];
                seen.column = screen::console::CursorColumn();
                seen.row = screen::console::CursorRow();
                // What the interpreter writes on the screen.
                uint8_t* m = pc::video::Memory(term::ScreenSegment);
                // Only the even bytes are written, so the attributes stay as the terminal left
                // them.
                for (size_t i = 0; i < scribble.size(); ++i) m[i * 2] = static_cast<uint8_t>(scribble[i]);
            },
            nullptr);
    }
    // The host draws, the player escapes at 100 ms, the host draws again after the return.
    Outcome Escape(const std::string& board, std::vector<std::string> env_, const std::string& scribble = "") {
        seen = {};
        dir.Write("BOARD.CLR", board);
        env = std::move(env_);
        WatchShell(scribble);
        Script& s = Power();
        // Leaves bright red text in row 1 and the cursor at row 5, column 10, which is where the
        // "X" must appear after the return.
        s.HostBytes(1, "\x1b[2J\x1b[1;31mhello\x1b[5;10H");
        s.Key(100, 0, kAltJ);
        s.HostBytes(200, "X");
        s.HostBytes(300, "\x1bQ");
        return Run({"1", "2400"});
    }
    // A script that prints nothing and succeeds, so that any change on the screen comes from the
    // hook.
    std::string Shell() { return dir.Write("shell.sh", "#!/bin/sh\nexit 0\n", true); }
};

TEST_F(ShellEscape, ScreenIsSavedClearedAndRestoredAroundTheInterpreter) {
    const Outcome run = Escape(Board(1), {"COMSPEC=" + Shell()}, "shell was here");
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(seen.ran);
    EXPECT_EQ(seen.row1, std::string(80, ' ')) << "cleared for the interpreter";
    EXPECT_EQ(seen.attribute1, 0x07) << "in the start-up colours, not the host's red";
    EXPECT_EQ(seen.column, 1);
    EXPECT_EQ(seen.row, 1);
    const Taken& atQuit = TakenBytes().back();
    EXPECT_EQ(RowOf(atQuit.screen, 1).substr(0, 6), "hello ") << "restored over the interpreter's output";
    EXPECT_EQ(RowOf(atQuit.screen, 5).substr(9, 2), "X ") << "the cursor back where it was";
    // Row 5, column 10 is cell 4 * 80 + 9 = 329, and its attribute is byte 659.
    EXPECT_EQ(static_cast<uint8_t>(atQuit.screen[(4 * 80 + 9) * 2 + 1]), 0x0C) << "host text in the host's colours";
    EXPECT_THAT(run.out, Not(HasSubstr(kNoMemory)));
    EXPECT_EQ(pc::memory::MaxAvail(), 65536u) << "the screen copy and the board went back to the pool";
}

// The board block and the screen copy share the 65,536-byte pool.
TEST_F(ShellEscape, ABoardThatFillsThePoolLeavesTheInterpretersScreen) {
    // Fifteen pages make 60,000 bytes, and 1,536 or 1,537 bytes of padding follow. The first size
    // leaves exactly the 4,000 bytes a screen copy needs, the second leaves 3,999.
    for (size_t boardBytes : {61536u, 61537u}) {
        const std::string board = Board(15) + std::string(boardBytes - 60000, 'x');
        Escape(board, {"COMSPEC=" + Shell()}, "shell was here");
        ASSERT_TRUE(term::BoardInMemory);
        ASSERT_TRUE(seen.ran);
        const bool saved = boardBytes <= 61536;
        EXPECT_EQ(seen.row1.substr(0, 6), saved ? "      " : "hello ") << boardBytes;
        // Without a copy there is nothing to restore, so the interpreter's text stays over the
        // host's.
        EXPECT_EQ(RowOf(TakenBytes().back().screen, 1).substr(0, 15), saved ? "hello          " : "shell was here ")
            << boardBytes;
    }
}

TEST_F(ShellEscape, WithoutComspecTheScreenComesBackWithNoMessage) {
    const Outcome run = Escape(Board(1), {"PATH=/bin"});
    EXPECT_FALSE(seen.ran);
    EXPECT_EQ(RowOf(TakenBytes().back().screen, 1).substr(0, 6), "hello ");
    EXPECT_THAT(run.out, Not(HasSubstr(kNoMemory)));
}

TEST_F(ShellEscape, NoMemoryForTheInterpreterIsToldInBrightWhite) {
    // Error 8 is the DOS code for insufficient memory.
    pc::dos::FailNextExec(8);
    const Outcome run = Escape(Board(1), {"COMSPEC=" + Shell()});
    EXPECT_THAT(run.Lines(), testing::Contains(HasSubstr(kNoMemory)));
    const Taken& atQuit = TakenBytes().back();
    // The 55 characters start in column 10 and end in column 64, so the message fits on one row.
    EXPECT_EQ(RowOf(atQuit.screen, 5).substr(9, kNoMemory.size()), kNoMemory) << "at the restored cursor";
    EXPECT_EQ(static_cast<uint8_t>(atQuit.screen[(4 * 80 + 9) * 2 + 1]), 0x0F);
    EXPECT_EQ(RowOf(atQuit.screen, 6).substr(0, 2), "X ") << "the host's next text on the next line";
    EXPECT_EQ(static_cast<uint8_t>(atQuit.screen[(5 * 80) * 2 + 1]), 0x0C) << "in the host's colours";
}

TEST_F(ShellEscape, MousePointerIsHiddenWhileTheInterpreterRuns) {
    dir.Write("BOARD.CLR", Board(1));
    env = {"COMSPEC=" + Shell()};
    // Starts as true so that a hook that never ran fails the test instead of passing it.
    bool shownDuringShell = true;
    pc::dos::SetExecHooks([&] { shownDuringShell = pc::mouse::PointerShown(); }, nullptr);
    Script& s = Power();
    s.Key(1, 0, kAltJ);
    s.Key(2, 0, kAltX);
    EXPECT_EQ(Run({"1", "2400"}).status, 0);
    EXPECT_FALSE(shownDuringShell);
    EXPECT_EQ(pc::mouse::ShowCount(), -1) << "shown again after the return, then hidden once by the shutdown";
}

TEST_F(ShellEscape, TheInterpreterGetsAnEmptyCommandTail) {
    // The script writes the number of its arguments to a file, which is read back after the run.
    const std::string shell = dir.Write("shell.sh", "#!/bin/sh\necho \"$#\" > args.txt\n", true);
    Escape(Board(1), {"COMSPEC=" + shell});
    std::ifstream args(dir.Path() + "/args.txt");
    std::string count;
    std::getline(args, count);
    EXPECT_EQ(count, "0");
}

}  // namespace
}  // namespace termtest
