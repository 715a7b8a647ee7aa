/*
 * Tests the mouse calls in screen::mouse against the emulated driver on interrupt 33h: detection,
 * the show count, positions, buttons and limits. Power starts the machine with or without a driver
 * and then runs StartMouse, whose reset decides MousePresent. Results are checked in the driver's
 * own state or in the log of function numbers it received. Some tests hook the interrupt
 * themselves, to replace the driver or to listen in front of it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "screen/mouse.h"

namespace {

namespace sm = screen::mouse;

class MouseService : public ::testing::Test {
protected:
    void Power(bool present) {
        pc::Config config;
        config.mouse = present;
        config.virtualClock = true;
        pc::PowerOn(config);
        // Set after the power-on and before StartMouse, so that the log includes the reset made by
        // StartMouse.
        pc::mouse::SetCallLog([this](uint16_t f) { calls.push_back(f); });
        sm::StartMouse();
    }
    std::vector<uint16_t> calls;
};

TEST_F(MouseService, ResetFindsTheDriverAndLeavesThePointerHidden) {
    Power(true);
    EXPECT_TRUE(sm::MousePresent);
    EXPECT_EQ(calls, std::vector<uint16_t>{0x0000});
    EXPECT_FALSE(pc::mouse::PointerShown());
    sm::MouseShow();
    EXPECT_TRUE(pc::mouse::PointerShown());
}

TEST_F(MouseService, NoDriverMeansNoMouse) {
    Power(false);
    EXPECT_FALSE(sm::MousePresent);
    EXPECT_EQ(sm::MouseReset(), 0u);
}

// Only a reset that answers FFFFh in AX is a driver: another program on INT 33h is not one.
TEST_F(MouseService, OnlyTheAnswerFFFFIsADriver) {
    for (const uint16_t ax : {0xFFFF, 0xFFFE, 0x0001, 0x7FFF, 0x0000}) {
        SCOPED_TRACE(ax);
        Power(false);
        static uint16_t answer;
        // Assigned on every pass, because a static's initialiser would run only once. It is static
        // so that the handler, which captures nothing, can read it.
        answer = ax;
        pc::HookInterrupt(0x33, [](pc::Regs& r) {
            if (r.ax == 0x0000) r.ax = answer;
        });
        // Power has already run StartMouse without a driver; this second call puts the question to
        // the new handler.
        sm::StartMouse();
        EXPECT_EQ(sm::MousePresent, ax == 0xFFFF);
    }
}

// The count is the driver's with or without a call log: the calls a terminal makes around every
// byte take a short road of their own while no log is set.
TEST_F(MouseService, ShowAndHideCountAsTheDriverDoes) {
    for (const bool logged : {true, false}) {
        SCOPED_TRACE(logged ? "with a call log" : "without a call log");
        Power(true);
        if (!logged) pc::mouse::SetCallLog(nullptr);
        sm::MouseHide();  // -2
        sm::MouseShow();  // -1
        EXPECT_FALSE(pc::mouse::PointerShown());
        sm::MouseShow();
        sm::MouseShow();  // never above 0
        EXPECT_TRUE(pc::mouse::PointerShown());
        sm::MouseHide();
        EXPECT_FALSE(pc::mouse::PointerShown());
        // Had the second show counted up to 1, this hide would have left 0 and the pointer
        // visible.
        EXPECT_EQ(pc::mouse::ShowCount(), -1);
    }
}

// A program chained over the driver on INT 33h sees every call, show and hide among them.
TEST_F(MouseService, AHandlerChainedOverTheDriverSeesShowAndHide) {
    Power(true);
    // Without a log the calls may take their short way, which must still pass through a chained
    // handler.
    pc::mouse::SetCallLog(nullptr);
    static std::vector<uint16_t> seen;
    // Static, so it would keep entries from an earlier run of the test in the same process.
    seen.clear();
    static pc::SoftwareInterrupt driver;
    driver = pc::HookInterrupt(0x33, [](pc::Regs& r) {
        seen.push_back(r.ax);
        // Passing the call on keeps the driver's count moving, from -1 to 0 and back.
        driver(r);
    });
    sm::MouseShow();
    sm::MouseHide();
    EXPECT_EQ(seen, (std::vector<uint16_t>{0x0001, 0x0002}));
    EXPECT_EQ(pc::mouse::ShowCount(), -1);
}

TEST_F(MouseService, PositionsInVirtualPixelsBecomeTextCells) {
    Power(true);
    struct Case {
        int x, y;
        uint16_t column, row;
    };
    // A cell is 8 by 8 virtual pixels and cells count from 1: x = 639 gives 639 / 8 + 1 = 80, and
    // y = 15 gives row 2. Positions off the screen are held at its edges, so 5000 reads as the
    // last cell and -3 as the first.
    for (Case c : {Case{0, 0, 1, 1}, Case{639, 199, 80, 25}, Case{8, 16, 2, 3}, Case{7, 15, 1, 2},
                   Case{5000, 5000, 80, 25}, Case{-3, -9, 1, 1}}) {
        pc::mouse::SetPosition(c.x, c.y);
        uint16_t column = 0, row = 0;
        sm::MouseRead(column, row);
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
}

TEST_F(MouseService, TheButtonWordComesBackUnchanged) {
    Power(true);
    for (uint16_t buttons : {0, 1, 2, 3, 4, 7}) {
        pc::mouse::SetButtons(buttons);
        uint16_t column = 0, row = 0;
        EXPECT_EQ(sm::MouseRead(column, row), buttons);
    }
}

TEST_F(MouseService, LimitsAreTheWholeTextScreen) {
    Power(true);
    pc::Regs r;
    // Function 7 narrows the horizontal range to 100 to 200 first. Without this the later checks
    // could pass even if MouseSetLimits changed nothing.
    r.ax = 0x0007;
    r.cx = 100;
    r.dx = 200;
    pc::Intr(0x33, r);
    pc::mouse::SetPosition(639, 0);
    EXPECT_EQ(pc::mouse::PositionX(), 200);
    // Drops the reset and the call just made, leaving only those of MouseSetLimits to compare.
    calls.clear();
    sm::MouseSetLimits();
    EXPECT_EQ(calls, (std::vector<uint16_t>{0x0007, 0x0008}));
    const auto limits = pc::mouse::CurrentLimits();
    EXPECT_EQ(limits.minX, 0);
    EXPECT_EQ(limits.maxX, 639);
    EXPECT_EQ(limits.minY, 0);
    EXPECT_EQ(limits.maxY, 199);
    pc::mouse::SetPosition(639, 199);
    // The driver's side counts cells from 0, so the last column is 79 and the last row 24.
    EXPECT_EQ(pc::mouse::PointerColumn0(), 79);
    EXPECT_EQ(pc::mouse::PointerRow0(), 24);
}

}  // namespace
