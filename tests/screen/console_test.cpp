// The console's operations onto video memory, the keyboard buffer, the speaker and the clock.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/keyboard.h"
#include "pc/speaker.h"
#include "screen_fixture.h"

namespace {

using namespace screen::console;
using screen_test::Position;

class Console : public screen_test::ScreenFixture {};

TEST_F(Console, WritesWrapPastColumn80AndScrollBlankInTheCurrentAttribute) {
    ConsoleWrite("first");
    MoveCursor(79, 25);
    SetForeground(14);
    SetBackground(1);
    ConsoleWrite("abc");
    EXPECT_EQ(Text(24).substr(78), "ab");
    EXPECT_EQ(Attr(80, 24), 0x1E);
    EXPECT_EQ(Text(25), "c");
    EXPECT_EQ(Attr(2, 25), 0x1E);  // the new row is blank in the current attribute
    EXPECT_EQ(Text(1), "");  // "first" scrolled off
    EXPECT_EQ(Cursor(), (Position{2, 25}));
}

TEST_F(Console, ControlBytes) {
    const struct {
        const char* text;
        std::string row1, row2;
        Position cursor;
    } cases[] = {
        {"abc\rX", "Xbc", "", {2, 1}},
        {"abc\nX", "abc", "   X", {5, 2}},
        {"abc\b\bX", "aXc", "", {3, 1}},  // 8 moves back without erasing
        {"\bX", "X", "", {2, 1}},  // not past the left edge
        {"a\ab", "ab", "", {3, 1}},  // the bell writes nothing
        {"\x1b\t\x0c\x0b", "\x1b\t\x0c\x0b", "", {5, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        PowerOn({.virtualClock = true});
        ConsoleWrite(c.text);
        EXPECT_EQ(Text(1), c.row1);
        EXPECT_EQ(Text(2), c.row2);
        EXPECT_EQ(Cursor(), c.cursor);
    }
}

TEST_F(Console, BellRingsThePcBell) {
    ConsoleWrite("\a\a");
    EXPECT_EQ(pc::speaker::BeepCount(), 2u);
}

TEST_F(Console, EveryByteWrittenIsEchoedToStandardOutput) {
    ConsoleWrite("ab\x1b\b");
    ConsoleWrite(uint8_t{7});
    ConsoleWriteLine("line");
    EXPECT_EQ(echoed, "ab\x1b\b\aline\r\n");
}

TEST_F(Console, WindowBoundsClearingWritingAndScrolling) {
    Fill('x', 0x07);
    SetBackground(2);
    SetWindow(11, 5, 20, 7);
    EXPECT_EQ(Cursor(), (Position{11, 5}));
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
    ClearWindow();
    EXPECT_EQ(Char(10, 5), 'x');
    EXPECT_EQ(Char(11, 5), ' ');
    EXPECT_EQ(Attr(20, 7), 0x27);
    EXPECT_EQ(Char(21, 7), 'x');
    EXPECT_EQ(Char(11, 8), 'x');

    ConsoleWrite("0123456789AB");  // wraps at the window's right edge
    EXPECT_EQ(Text(5).substr(10, 10), "0123456789");
    EXPECT_EQ(Text(6).substr(10, 2), "AB");
    EXPECT_EQ(Cursor(), (Position{13, 6}));

    MoveCursor(5, 3);
    EXPECT_EQ(Cursor(), (Position{15, 7}));
    MoveCursor(11, 1);  // outside the window: ignored
    MoveCursor(1, 4);
    MoveCursor(0, 1);
    EXPECT_EQ(Cursor(), (Position{15, 7}));

    ConsoleWrite("\n");  // scrolls the window alone
    EXPECT_EQ(Text(5).substr(10, 10), "AB        ");
    EXPECT_EQ(Char(10, 5), 'x');
    EXPECT_EQ(Char(21, 5), 'x');
    EXPECT_EQ(Cursor(), (Position{15, 7}));

    MoveCursor(3, 2);
    ConsoleWrite("Z");
    MoveCursor(2, 2);
    ClearToLineEnd();  // to the window's edge, not the screen's
    EXPECT_EQ(Char(11, 6), ' ');
    EXPECT_EQ(Char(12, 6), ' ');
    EXPECT_EQ(Char(13, 6), ' ');
    EXPECT_EQ(Char(21, 6), 'x');
    EXPECT_EQ(Cursor(), (Position{12, 6}));

    SetWindow(0, 1, 80, 25);  // not a window: ignored
    SetWindow(5, 5, 4, 6);
    EXPECT_EQ(Cursor(), (Position{12, 6}));
}

TEST_F(Console, ForegroundAndBackground) {
    const struct {
        int foreground, background;
        uint8_t attribute;
    } cases[] = {{7, 0, 0x07}, {15, 1, 0x1F}, {16, 0, 0x80}, {31, 7, 0xFF}, {4, 12, 0x44}, {23, 9, 0x97}};
    for (const auto& c : cases) {
        SetForeground(0);
        SetBackground(0);
        SetForeground(c.foreground);
        SetBackground(c.background);
        EXPECT_EQ(TextAttribute(), c.attribute) << c.foreground << " on " << c.background;
    }
    SetForeground(20);
    SetForeground(3);
    EXPECT_EQ(TextAttribute() & 0x80, 0);  // blink goes with a foreground below 16
}

TEST_F(Console, StartAttributeIsTheCellUnderTheCursorWithoutBlink) {
    pc::PowerOn({.virtualClock = true});
    pc::video::Memory(0xB800)[(2 * 80 + 4) * 2 + 1] = 0x9E;
    pc::Regs r;
    r.SetAH(0x02);
    r.dx = 0x0204;
    pc::Intr(0x10, r);
    StartConsole();
    EXPECT_EQ(StartAttribute(), 0x1E);
    EXPECT_EQ(TextAttribute(), 0x1E);
    EXPECT_EQ(StartMode(), 3);
    SetForeground(4);
    RestoreStartColours();
    EXPECT_EQ(TextAttribute(), 0x1E);

    ConsoleWrite("text");
    SetWindow(5, 5, 10, 10);
    SetForeground(2);
    RestoreStartMode();
    EXPECT_EQ(Text(3), "");
    EXPECT_EQ(Cursor(), (Position{1, 1}));
    EXPECT_EQ(TextAttribute(), 0x1E);
    MoveCursor(80, 25);  // the window is the whole screen again
    EXPECT_EQ(Cursor(), (Position{80, 25}));
}

TEST_F(Console, AModeOtherThanTextBecomesMode3) {
    // The text modes 0 to 3 and 7 stay; the graphics modes between and above become mode 3.
    const struct {
        uint8_t before, after;
    } cases[] = {{0x13, 3}, {4, 3}, {5, 3}, {6, 3}, {8, 3}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        pc::PowerOn({.virtualClock = true});
        // A video BIOS that starts in the given mode, until it is set.
        auto mode = std::make_shared<uint8_t>(c.before);
        auto bios = std::make_shared<pc::SoftwareInterrupt>();
        *bios = pc::HookInterrupt(0x10, [mode, bios](pc::Regs& r) {
            const uint8_t function = r.AH();
            if (function == 0x00) *mode = r.AL();
            (*bios)(r);
            if (function == 0x0F) r.SetAL(*mode);
        });
        StartConsole();
        EXPECT_EQ(*mode, c.after);
        EXPECT_EQ(StartMode(), c.after);
    }
}

TEST_F(Console, MonochromeWritesIntoB000) {
    PowerOn({.monochrome = true, .virtualClock = true});
    EXPECT_EQ(StartMode(), 7);
    ConsoleWrite("mono");
    EXPECT_EQ(pc::video::Memory(0xB000)[0], 'm');
    EXPECT_EQ(pc::video::Memory(0xB800)[0], ' ');
    EXPECT_EQ(pc::video::ShownSegment(), 0xB000);
}

// Direct writes go into the adapter's memory; BIOS writes into the buffer shown, as under DESQview.
TEST_F(Console, DirectScreenWriteChoosesTheAdapterOrTheBios) {
    pc::video::AddBuffer(0x9000, pc::video::kScreenBytes);
    pc::video::SetShownSegment(0x9000);
    ConsoleWrite("direct");
    DirectScreenWrite = false;
    ConsoleWrite("bios");
    const uint8_t* adapter = pc::video::Memory(0xB800);
    EXPECT_EQ(adapter[0], 'd');
    EXPECT_EQ(adapter[6 * 2], ' ');
    EXPECT_EQ(Text(1), "      bios");  // the shown buffer
    EXPECT_EQ(Cursor(), (Position{11, 1}));
}

TEST_F(Console, WaitAndToneUseTheClockAndTimer) {
    const uint64_t start = pc::clock::NowUs();
    WaitMs(250);
    EXPECT_EQ(pc::clock::NowUs() - start, 250'000u);
    const unsigned bells = pc::speaker::BellCount();
    ToneOn(440);
    EXPECT_TRUE(pc::speaker::Sounding());
    EXPECT_NEAR(pc::speaker::FrequencyHz(), 440, 1);
    ToneOn(880);  // a tone already sounding is no new bell
    ToneOff();
    EXPECT_FALSE(pc::speaker::Sounding());
    EXPECT_EQ(pc::speaker::BellCount(), bells + 1);  // the user's terminal rings once for it
    ConsoleWrite("\a");
    EXPECT_EQ(pc::speaker::BellCount(), bells + 2);
}

TEST_F(Console, KeysWithExtendedCodes) {
    EXPECT_FALSE(KeyWaiting());
    pc::keyboard::PushKey('a', 0x1E);
    pc::keyboard::PushKey(0, 0x2D);  // Alt-X
    pc::keyboard::PushKey(0xE0, 0x48);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(NextKey(), 'a');
    EXPECT_EQ(NextKey(), 0);
    EXPECT_TRUE(KeyWaiting());  // the scan code is still to come
    EXPECT_EQ(NextKey(), 0x2D);
    EXPECT_EQ(NextKey(), 0xE0);
    EXPECT_FALSE(KeyWaiting());
}

// A keystroke arriving later, as the keyboard interrupt stores it.
struct LateKey : pc::Device {
    uint64_t atUs;
    bool done = false;
    explicit LateKey(uint64_t at) : atUs(at) {}
    bool Tick(uint64_t nowUs) override {
        if (done || nowUs < atUs) return false;
        done = pc::keyboard::PushKey('k', 0x25);
        return true;
    }
    uint64_t NextDueUs() const override { return done ? UINT64_MAX : atUs; }
};

TEST_F(Console, NextKeyWaitsOffTheCpuForAKey) {
    LateKey key(2'000'000);
    pc::AttachDevice(&key);
    EXPECT_EQ(NextKey(), 'k');
    EXPECT_GE(pc::clock::NowUs(), 2'000'000u);
    pc::DetachDevice(&key);
}

struct BreakCase {
    const char* name;
    void (*action)();
};

// Ctrl-Break at a write or a key read: the type-ahead goes, "^C" and a new line show, exit 255.
TEST_F(Console, CtrlBreakEndsTheProgramAtTheNextKeyReadOrWrite) {
    const BreakCase cases[] = {
        {"write", [] { ConsoleWrite("never"); }},
        {"write line", [] { ConsoleWriteLine("never"); }},
        {"key test", [] { (void)KeyWaiting(); }},
        {"key read", [] { (void)NextKey(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PowerOn({.virtualClock = true});
        bool exitProcRan = false;
        pc::AddExitProc([&] { exitProcRan = true; });
        ConsoleWrite("ab");
        pc::keyboard::PushKey('q', 0x10);
        pc::RaiseBreak();
        try {
            c.action();
            ADD_FAILURE() << "did not end";
        } catch (const pc::ProgramExit& e) {
            EXPECT_EQ(e.code, 255);
        }
        EXPECT_TRUE(exitProcRan);
        EXPECT_TRUE(pc::keyboard::BufferEmpty());
        EXPECT_EQ(Text(1), "ab^C");
        EXPECT_EQ(Cursor(), (Position{1, 2}));
        EXPECT_EQ(echoed, "ab^C\r\n");
        EXPECT_FALSE(pc::BreakPending());
    }
}

TEST_F(Console, CtrlBreakEndsAWaitForAKey) {
    struct BreakLater : pc::Device {
        bool Tick(uint64_t nowUs) override {
            if (nowUs >= 1'000'000 && !pc::BreakPending()) pc::RaiseBreak();
            return false;
        }
        uint64_t NextDueUs() const override { return 1'000'000; }
    } breakLater;
    pc::AttachDevice(&breakLater);
    EXPECT_THROW((void)NextKey(), pc::ProgramExit);
    pc::DetachDevice(&breakLater);
}

// A program may park the BIOS cursor off the screen to hide it; writing then stays on the screen.
TEST_F(Console, CursorParkedOffTheScreenWritesInsideIt) {
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct" : "bios");
        PowerOn({.virtualClock = true});
        DirectScreenWrite = direct;
        pc::Regs r;
        r.SetAH(0x02);
        r.dx = 0xFF10;  // row 255, column 16
        pc::Intr(0x10, r);
        ConsoleWrite("x");
        ClearToLineEnd();
        ConsoleWrite("y");
        EXPECT_LE(Cursor().row, 25);
        EXPECT_LE(Cursor().column, 80);
    }
}

// Programs under test often power the PC on and write at once; the console serves them before its start-up.
TEST(ConsoleBeforeStartUp, WritesOntoTheShownScreen) {
    for (const bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "mono" : "colour");
        pc::PowerOn({.monochrome = mono, .virtualClock = true});
        pc::SetStdOutSink(nullptr);
        MoveCursor(1, 1);
        ConsoleWriteLine("hello");
        EXPECT_EQ(pc::video::Memory(pc::video::ShownSegment())[0], 'h');
        EXPECT_EQ(pc::video::CursorRow0(), 1);
    }
}

}  // namespace
