// Software interrupts chain like resident drivers; the virtual clock moves only when the PC waits.
#include <gtest/gtest.h>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/machine.h"

namespace {

TEST(Cpu, HookedInterruptCanChainToThePreviousHandler) {
    pc::PowerOn({.virtualClock = true});
    pc::HookInterrupt(0x21, [](pc::Regs& r) { r.SetAL(0xFF); });
    auto previous = std::make_shared<pc::SoftwareInterrupt>();
    *previous = pc::HookInterrupt(0x21, [previous](pc::Regs& r) {
        if (r.ax == 0x2B01 && r.cx == 0x4445)
            r.SetAL(0x01);
        else
            (*previous)(r);
    });
    pc::Regs r;
    r.ax = 0x2B01;
    r.cx = 0x4445;
    pc::Intr(0x21, r);
    EXPECT_EQ(r.AL(), 0x01);
    r = {};
    r.ax = 0x2B01;
    pc::Intr(0x21, r);
    EXPECT_EQ(r.AL(), 0xFF);
}

TEST(Cpu, WaitUntilAdvancesTheVirtualClockExactly) {
    pc::PowerOn({.virtualClock = true});
    pc::WaitUntil(30'000'000);
    EXPECT_EQ(pc::clock::NowUs(), 30'000'000u);
}

}  // namespace
