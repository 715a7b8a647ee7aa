// The video BIOS as a program calls it, read back from the adapter's memory; the speaker's ports.
#include <gtest/gtest.h>

#include <vector>

#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace {

pc::Regs Int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc::Intr(0x10, r);
    return r;
}

uint8_t Char(int column0, int row0) { return pc::video::Memory(pc::video::ShownSegment())[(row0 * 80 + column0) * 2]; }
uint8_t Attr(int column0, int row0) {
    return pc::video::Memory(pc::video::ShownSegment())[(row0 * 80 + column0) * 2 + 1];
}

TEST(VideoBios, ModeQueryAndBuffers) {
    const struct {
        bool mono;
        uint8_t mode;
        uint16_t segment;
    } cases[] = {{false, 3, 0xB800}, {true, 7, 0xB000}};
    for (const auto& c : cases) {
        pc::PowerOn({.monochrome = c.mono, .virtualClock = true});
        const pc::Regs r = Int10(0x0F00);
        EXPECT_EQ(r.AL(), c.mode);
        EXPECT_EQ(r.AH(), 80);
        EXPECT_EQ(r.BH(), 0);
        EXPECT_EQ(pc::video::ShownSegment(), c.segment);
        EXPECT_EQ(pc::video::Memory(c.segment)[0], ' ');
        EXPECT_EQ(pc::video::Memory(c.segment)[1], 0x07);
        Int10(0x0013);  // a graphics mode: the adapter stays in text
        EXPECT_EQ(Int10(0x0F00).AL(), c.mode);
    }
    EXPECT_EQ(pc::video::Memory(0xA000), nullptr);
}

TEST(VideoBios, SetModeClearsAndHomesTheCursor) {
    pc::PowerOn({.virtualClock = true});
    Int10(0x0200, 0, 0, 0x1040);
    Int10(0x0941, 0x001F, 5);
    Int10(0x0003);
    EXPECT_EQ(Char(0x40, 0x10), ' ');
    EXPECT_EQ(Attr(0x40, 0x10), 0x07);
    EXPECT_EQ(Int10(0x0300).dx, 0);
}

TEST(VideoBios, BlinkOrBrightBackgroundsAsTheProgramAsks) {
    pc::PowerOn({.virtualClock = true});
    EXPECT_TRUE(pc::video::BlinkEnabled());
    Int10(0x1003, 0x0000);  // intensity: bit 7 brightens the background
    EXPECT_FALSE(pc::video::BlinkEnabled());
    Int10(0x1000, 0x0001);  // another palette call leaves it
    EXPECT_FALSE(pc::video::BlinkEnabled());
    Int10(0x0003);  // a mode set brings the BIOS's blink back
    EXPECT_TRUE(pc::video::BlinkEnabled());
    Int10(0x1003, 0x0000);
    Int10(0x1003, 0x0001);
    EXPECT_TRUE(pc::video::BlinkEnabled());
}

TEST(VideoBios, CursorAndCharacterWrites) {
    pc::PowerOn({.virtualClock = true});
    Int10(0x0200, 0, 0, 0x0A05);  // row 10, column 5
    const pc::Regs cursor = Int10(0x0300);
    EXPECT_EQ(cursor.DH(), 10);
    EXPECT_EQ(cursor.DL(), 5);
    EXPECT_EQ(pc::video::CursorRow0(), 10);
    EXPECT_EQ(pc::video::CursorColumn0(), 5);

    Int10(0x0941, 0x004E, 3);  // 'A' on 4Eh three times, the cursor stays
    Int10(0x0A42, 0, 1);  // 'B', the attribute kept
    EXPECT_EQ(Char(5, 10), 'B');
    EXPECT_EQ(Attr(5, 10), 0x4E);
    EXPECT_EQ(Char(7, 10), 'A');
    EXPECT_EQ(Char(8, 10), ' ');
    EXPECT_EQ(Int10(0x0300).dx, 0x0A05);
    const pc::Regs read = Int10(0x0800);
    EXPECT_EQ(read.AL(), 'B');
    EXPECT_EQ(read.AH(), 0x4E);

    Int10(0x0200, 0, 0, 0x184F);  // the last cell: a count beyond the screen stops there
    Int10(0x0943, 0x0007, 10);
    EXPECT_EQ(Char(79, 24), 'C');

    Int10(0x0100, 0, 0x2000);  // hidden cursor
    EXPECT_FALSE(pc::video::CursorVisible());
    Int10(0x0100, 0, 0x0607);
    EXPECT_TRUE(pc::video::CursorVisible());
}

TEST(VideoBios, ScrollWindowUpAndDown) {
    pc::PowerOn({.virtualClock = true});
    for (int row = 0; row < 25; ++row) {
        Int10(0x0200, 0, 0, static_cast<uint16_t>(row << 8));
        Int10(static_cast<uint16_t>(0x0900 | ('a' + row)), 0x0007, 80);
    }
    Int10(0x0602, 0x1E00, 0x0205, 0x050A);  // rows 2-5, columns 5-10, two lines up, in 1Eh
    EXPECT_EQ(Char(5, 2), 'e');
    EXPECT_EQ(Char(5, 3), 'f');
    EXPECT_EQ(Char(5, 4), ' ');
    EXPECT_EQ(Attr(10, 5), 0x1E);
    EXPECT_EQ(Char(11, 4), 'e');  // outside the window: untouched
    EXPECT_EQ(Char(4, 2), 'c');

    Int10(0x0701, 0x7000, 0x0000, 0x184F);  // the whole screen one line down
    EXPECT_EQ(Char(0, 0), ' ');
    EXPECT_EQ(Attr(0, 0), 0x70);
    EXPECT_EQ(Char(0, 1), 'a');
    EXPECT_EQ(Char(0, 24), 'x');

    Int10(0x0600, 0x0700, 0x0000, 0xFFFF);  // AL 0 blanks; a corner past the screen is clamped
    EXPECT_EQ(Char(79, 24), ' ');
    EXPECT_EQ(Char(0, 1), ' ');
}

TEST(VideoBios, TeletypeWrapsScrollsAndBeeps) {
    pc::PowerOn({.virtualClock = true});
    Int10(0x0200, 0, 0, 0x184E);  // row 25, column 79
    Int10(0x0E58);
    Int10(0x0E59);  // wraps and scrolls
    Int10(0x0E5A);
    EXPECT_EQ(Char(78, 23), 'X');
    EXPECT_EQ(Char(79, 23), 'Y');
    EXPECT_EQ(Char(0, 24), 'Z');
    Int10(0x0E0D);
    Int10(0x0E07);
    EXPECT_EQ(Int10(0x0300).dx, 0x1800);
    EXPECT_EQ(pc::speaker::BeepCount(), 1u);
}

// The row a teletype scroll brings in takes the attribute of the cell at the cursor, as the BIOS's does.
TEST(VideoBios, TeletypeScrollsInTheAttributeAtTheCursor) {
    pc::PowerOn({.virtualClock = true});
    Int10(0x0200, 0, 0, 0x1800);  // row 25, column 1
    Int10(0x0920, 0x001E, 1);  // a blank in yellow on blue under the cursor
    Int10(0x0E0A);  // a line feed on the last row scrolls
    EXPECT_EQ(Attr(0, 24), 0x1E);
    EXPECT_EQ(Attr(79, 24), 0x1E);
}

// The rows a move takes off the top of the shown screen are told before they go, with the rest
// of the screen moving up under them; a window, a part of the width, a move down, a clear or a
// buffer not shown tells nothing.
struct Told {
    int rows;
    uint8_t topBefore;
};
std::vector<Told> told;
void NoteRowsLeaving(const uint8_t* screen, int rows) { told.push_back({rows, screen[0]}); }

TEST(VideoMemory, RowsLeavingTheTopAreToldBeforeTheyGo) {
    const struct {
        const char* what;
        void (*act)();
        int rows;  // 0: nothing told
    } cases[] = {
        {"the whole screen a row up", [] { Int10(0x0601, 0x0700, 0x0000, 0x184F); }, 1},
        {"the whole screen three rows up", [] { Int10(0x0603, 0x0700, 0x0000, 0x184F); }, 3},
        {"a line feed on the last row", [] { Int10(0x0200, 0, 0, 0x1800), Int10(0x0E0A); }, 1},
        {"a window below the top", [] { Int10(0x0601, 0x0700, 0x0100, 0x184F); }, 0},
        {"a window above the bottom", [] { Int10(0x0601, 0x0700, 0x0000, 0x174F); }, 0},
        {"part of the width", [] { Int10(0x0601, 0x0700, 0x0000, 0x184E); }, 0},
        {"down", [] { Int10(0x0701, 0x0700, 0x0000, 0x184F); }, 0},
        {"a clear", [] { Int10(0x0600, 0x0700, 0x0000, 0x184F); }, 0},
        {"a buffer not shown", [] { pc::video::MoveRows(pc::video::Memory(0xB000), 0, 1, 24); }, 0},
        {"a block move of the shown rows", [] { pc::video::MoveRows(pc::video::Memory(0xB800), 0, 2, 23); }, 2},
    };
    for (const auto& c : cases) {
        pc::PowerOn({.virtualClock = true});
        for (int row = 0; row < 25; ++row) {
            Int10(0x0200, 0, 0, static_cast<uint16_t>(row << 8));
            Int10(static_cast<uint16_t>(0x0900 | ('a' + row)), 0x0007, 80);
        }
        told.clear();
        pc::video::SetRowsLeavingWatcher(NoteRowsLeaving);
        c.act();
        if (c.rows == 0) {
            EXPECT_TRUE(told.empty()) << c.what;
        } else {
            ASSERT_EQ(told.size(), 1u) << c.what;
            EXPECT_EQ(told[0].rows, c.rows) << c.what;
            EXPECT_EQ(told[0].topBefore, 'a') << c.what;
            EXPECT_EQ(Char(0, 0), 'a' + c.rows) << c.what;
        }
    }
    pc::PowerOn({.virtualClock = true});  // and a power-on forgets the watcher
    told.clear();
    Int10(0x0601, 0x0700, 0x0000, 0x184F);
    EXPECT_TRUE(told.empty());
}

TEST(VideoBios, WritesGoToTheShownBuffer) {
    pc::PowerOn({.virtualClock = true});
    pc::video::AddBuffer(0x9000, 4096);
    pc::video::SetShownSegment(0x1234);  // nothing there: ignored
    EXPECT_EQ(pc::video::ShownSegment(), 0xB800);
    pc::video::SetShownSegment(0x9000);
    Int10(0x0957, 0x0007, 1);
    EXPECT_EQ(pc::video::Memory(0x9000)[0], 'W');
    EXPECT_EQ(pc::video::Memory(0xB800)[0], ' ');
    Int10(0x0003);  // a mode set clears the window, which stays shown
    EXPECT_EQ(pc::video::ShownSegment(), 0x9000);
    EXPECT_EQ(pc::video::Memory(0x9000)[0], ' ');
}

TEST(Speaker, Timer2ProgrammedAndGated) {
    pc::PowerOn({.virtualClock = true});
    EXPECT_FALSE(pc::speaker::Sounding());
    pc::outb(0x43, 0xB6);  // counter 2, LSB then MSB, mode 3
    pc::outb(0x42, 0xA9);
    pc::outb(0x42, 0x04);  // 04A9h = 1193: 1000 Hz
    EXPECT_EQ(pc::speaker::FrequencyHz(), 1000u);
    pc::outb(0x61, 0x01);  // gate alone: no sound reaches the speaker
    EXPECT_FALSE(pc::speaker::Sounding());
    pc::outb(0x61, pc::inb(0x61) | 0x02);
    EXPECT_TRUE(pc::speaker::Sounding());
    pc::outb(0x43, 0x36);  // counter 0 is the system timer's: channel 2 is untouched
    pc::outb(0x42, 0x10);
    pc::outb(0x43, 0x90);  // counter 2, LSB only
    pc::outb(0x42, 0x00);
    EXPECT_EQ(pc::speaker::FrequencyHz(), 18u);  // a count of 0 is 65536
    pc::outb(0x61, 0x00);
    EXPECT_FALSE(pc::speaker::Sounding());
}

}  // namespace
