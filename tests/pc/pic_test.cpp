// The 8259 as the UART back-end meets it: mask at 21h, EOI at 20h, edge-latched requests.
#include <gtest/gtest.h>

#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/pic.h"
#include "pc/ports.h"

namespace {

int served = 0;
void CountingHandler() {
    ++served;
    pc::outb(pc::pic::kCommandPort, pc::pic::kEoi);
}

class PicTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::PowerOn({.virtualClock = true});
        served = 0;
        pc::SetIntVec(0x0C, CountingHandler);
    }
};

TEST_F(PicTest, RequestWaitsWhileMaskedAndIsServedOnUnmask) {
    ASSERT_TRUE(pc::pic::Imr() & 0x10) << "IRQ4 starts masked";
    pc::pic::SetLine(4, 0, true);
    pc::Service();
    EXPECT_EQ(served, 0);
    pc::outb(pc::pic::kDataPort, pc::inb(pc::pic::kDataPort) & ~0x10);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(pc::pic::Isr(), 0) << "the handler's EOI ends the service";
}

TEST_F(PicTest, StandingLineRaisesNoSecondInterrupt) {
    pc::outb(pc::pic::kDataPort, 0xA8);
    pc::pic::SetLine(4, 0, true);
    pc::Service();
    pc::Service();
    EXPECT_EQ(served, 1);
    pc::pic::SetLine(4, 0, false);
    pc::pic::SetLine(4, 0, true);
    pc::Service();
    EXPECT_EQ(served, 2);
}

TEST_F(PicTest, InterruptFlagHoldsDeliveryUntilSti) {
    pc::outb(pc::pic::kDataPort, 0xA8);
    pc::cli();
    pc::pic::SetLine(4, 0, true);
    pc::Service();
    EXPECT_EQ(served, 0);
    pc::sti();
    EXPECT_EQ(served, 1);
}

TEST_F(PicTest, NoEoiBlocksTheLineAndLowerPriorities) {
    pc::SetIntVec(0x0C, [] { ++served; });  // forgets its EOI
    pc::outb(pc::pic::kDataPort, 0xA0);  // IRQ3 and IRQ4 open
    pc::pic::SetLine(4, 0, true);
    pc::Service();
    EXPECT_EQ(served, 1);
    EXPECT_EQ(pc::pic::PendingIrq(), -1);
    pc::pic::SetLine(3, 1, true);
    EXPECT_EQ(pc::pic::PendingIrq(), 3) << "a higher priority still gets through";
}

TEST_F(PicTest, UnmappedPortReadsFF) { EXPECT_EQ(pc::inb(0x2E8), 0xFF); }

}  // namespace
