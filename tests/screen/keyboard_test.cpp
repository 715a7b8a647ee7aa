// The BIOS keyboard buffer and INT 16h as a program calls it.
#include <gtest/gtest.h>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/speaker.h"

namespace {

// Registers start fresh on each call, so only the PC's own state, such as the key buffer, carries
// over from one call to the next.
pc::Regs Int16(uint8_t function) {
    pc::Regs r;
    r.SetAH(function);
    pc::Intr(0x16, r);
    return r;
}

// Bit 6 of the flags is the zero flag, which INT 16h function 01h sets when no key waits. It tells
// nothing after a read.
bool Empty(const pc::Regs& r) { return (r.flags & 0x40) != 0; }

TEST(Keyboard, StatusPeeksAndReadTakesInOrder) {
    pc::PowerOn({.virtualClock = true});
    EXPECT_TRUE(Empty(Int16(0x01)));
    pc::keyboard::PushKey('a', 0x1E);
    pc::keyboard::PushKey(0, 0x3B);
    pc::Regs status = Int16(0x01);
    EXPECT_FALSE(Empty(status));
    // The scan code is in AH and the character in AL: 1Eh and 'a' (61h) make 1E61h.
    EXPECT_EQ(status.ax, 0x1E61);
    EXPECT_EQ(Int16(0x01).ax, 0x1E61);  // a peek leaves the key
    EXPECT_EQ(Int16(0x00).ax, 0x1E61);
    EXPECT_EQ(Int16(0x00).ax, 0x3B00);
    EXPECT_TRUE(Empty(Int16(0x01)));
    EXPECT_TRUE(pc::keyboard::BufferEmpty());
    pc::keyboard::SetShiftFlags(0x08);
    EXPECT_EQ(Int16(0x02).AL(), 0x08);
}

TEST(Keyboard, BufferHoldsFifteenKeysAndBeepsWhenFull) {
    pc::PowerOn({.virtualClock = true});
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(pc::keyboard::Room(), 15 - i);
        EXPECT_TRUE(pc::keyboard::PushKey(static_cast<uint8_t>('a' + i), 0)) << i;
    }
    EXPECT_EQ(pc::keyboard::Room(), 0);
    EXPECT_FALSE(pc::keyboard::PushKey('z', 0));
    EXPECT_EQ(pc::speaker::BeepCount(), 1u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(Int16(0x00).AL(), 'a' + i);
    // the ring wraps
    for (int round = 0; round < 3; ++round) {
        // Three rounds of ten make 30 keys through a buffer of 15, so the positions must pass the
        // end of the ring.
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(pc::keyboard::PushKey(static_cast<uint8_t>('0' + i), 0));
        ASSERT_EQ(pc::keyboard::Room(), 5);
        for (int i = 0; i < 10; ++i) ASSERT_EQ(Int16(0x00).AL(), '0' + i);
    }
    pc::keyboard::PushKey('x', 0);
    pc::keyboard::ClearBuffer();
    EXPECT_TRUE(pc::keyboard::BufferEmpty());
}

TEST(Keyboard, AnIdlePollingLoopLetsTimePass) {
    pc::PowerOn({.virtualClock = true});
    // No key ever comes, so with the virtual clock the polls themselves must move time on.
    for (int i = 0; i < 1000; ++i) Int16(0x01);
    EXPECT_GT(pc::clock::NowUs(), 0u);
}

TEST(Keyboard, CtrlBreakEndsAWaitingReadWithAZeroWord) {
    pc::PowerOn({.virtualClock = true});
    // The buffer is empty, so without the break this read would have no key to return.
    pc::RaiseBreak();
    EXPECT_EQ(Int16(0x00).ax, 0x0000);
    pc::ClearBreak();
}

}  // namespace
