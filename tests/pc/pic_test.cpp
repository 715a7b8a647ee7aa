// The 8259 as the UART back-end meets it: mask at 21h, EOI at 20h, edge-latched requests.
#include <gtest/gtest.h>

#include <string>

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

// On both clocks: on the real one the devices tick only every so many touches, and a request
// must still be served at the first touch after it is raised or unmasked.
class PicTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        pc::PowerOn({.virtualClock = GetParam()});
        served = 0;
        pc::SetIntVec(0x0C, CountingHandler);
    }
};

TEST_P(PicTest, RequestWaitsWhileMaskedAndIsServedOnUnmask) {
    ASSERT_TRUE(pc::pic::Imr() & 0x10) << "IRQ4 starts masked";
    pc::pic::SetLine(4, 0, true);
    pc::Service();
    EXPECT_EQ(served, 0);
    pc::outb(pc::pic::kDataPort, pc::inb(pc::pic::kDataPort) & ~0x10);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(pc::pic::Isr(), 0) << "the handler's EOI ends the service";
}

TEST_P(PicTest, StandingLineRaisesNoSecondInterrupt) {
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

TEST_P(PicTest, InterruptFlagHoldsDeliveryUntilSti) {
    pc::outb(pc::pic::kDataPort, 0xA8);
    pc::cli();
    pc::pic::SetLine(4, 0, true);
    pc::Service();
    EXPECT_EQ(served, 0);
    pc::sti();
    EXPECT_EQ(served, 1);
}

TEST_P(PicTest, NoEoiBlocksTheLineAndLowerPriorities) {
    pc::SetIntVec(0x0C, [] { ++served; });  // forgets its EOI
    pc::outb(pc::pic::kDataPort, 0xA0);  // IRQ3, IRQ4 and IRQ6 open
    pc::pic::SetLine(4, 0, true);
    pc::Service();
    EXPECT_EQ(served, 1);
    pc::pic::SetLine(4, 0, false);
    pc::pic::SetLine(4, 0, true);
    pc::pic::SetLine(6, 1, true);
    pc::Service();
    EXPECT_EQ(served, 1);
    EXPECT_EQ(pc::pic::Irr(), 0x50) << "the line's own new request and the lower IRQ6 wait";
    EXPECT_EQ(pc::pic::PendingIrq(), -1);
    pc::pic::SetLine(3, 2, true);
    EXPECT_EQ(pc::pic::PendingIrq(), 3) << "a higher priority still gets through";
}

// Fully nested mode: a request of lower priority than the level in service waits, one of higher
// priority is served inside it, and a non-specific EOI ends the highest level in service.
TEST_P(PicTest, FullyNestedModeWithTwoLinesRaised) {
    using namespace pc::pic;
    pc::cli();  // the test acknowledges requests as the CPU would
    pc::outb(kDataPort, 0xC7);  // IRQ3, IRQ4 and IRQ5 open
    SetLine(4, 0, true);
    ASSERT_EQ(PendingIrq(), 4);
    Acknowledge(4);
    SetLine(5, 1, true);
    EXPECT_EQ(PendingIrq(), -1) << "IRQ5 waits while IRQ4 is in service";
    SetLine(3, 2, true);
    ASSERT_EQ(PendingIrq(), 3) << "IRQ3 comes before IRQ4 in service";
    Acknowledge(3);
    EXPECT_EQ(Isr(), 0x18);
    EXPECT_EQ(PendingIrq(), -1);
    pc::outb(kCommandPort, kEoi);
    EXPECT_EQ(Isr(), 0x10) << "the EOI ends IRQ3, the highest level in service";
    EXPECT_EQ(PendingIrq(), -1) << "IRQ4 is still in service";
    pc::outb(kCommandPort, kEoi);
    EXPECT_EQ(Isr(), 0x00);
    EXPECT_EQ(PendingIrq(), 5);
}

// The same through the CPU: IRQ4's handler lets interrupts in, IRQ3 nests inside it, and IRQ5
// is served only after IRQ4's EOI.
std::string order;
TEST_P(PicTest, HandlersNestByPriority) {
    order.clear();
    pc::outb(pc::pic::kDataPort, 0xC7);
    pc::SetIntVec(0x0B, [] {
        order += "3 ";
        pc::outb(pc::pic::kCommandPort, pc::pic::kEoi);
    });
    pc::SetIntVec(0x0C, [] {
        order += "4 ";
        pc::pic::SetLine(5, 1, true);
        pc::pic::SetLine(3, 2, true);
        pc::sti();
        order += "4-end ";
        pc::cli();
        pc::outb(pc::pic::kCommandPort, pc::pic::kEoi);
    });
    pc::SetIntVec(0x0D, [] {
        order += "5 ";
        pc::outb(pc::pic::kCommandPort, pc::pic::kEoi);
    });
    pc::pic::SetLine(4, 0, true);
    pc::Service();
    EXPECT_EQ(order, "4 3 4-end 5 ");
    EXPECT_EQ(pc::pic::Isr(), 0);
}

TEST_P(PicTest, SpecificEoiEndsTheNamedLevel) {
    using namespace pc::pic;
    pc::cli();
    pc::outb(kDataPort, 0xC7);
    SetLine(4, 0, true);
    Acknowledge(4);
    SetLine(3, 1, true);
    Acknowledge(3);
    pc::outb(kCommandPort, 0x64);  // specific EOI, level 4
    EXPECT_EQ(Isr(), 0x08);
}

TEST_P(PicTest, UnmappedPortReadsFF) { EXPECT_EQ(pc::inb(0x2E8), 0xFF); }

// A card fitted for one run is gone at the next power-on; the PC's own chips are there again.
TEST(PortBus, PowerOnTakesOutWhatWasMapped) {
    struct Card final : pc::PortDevice {
        uint8_t In(uint16_t offset) override { return static_cast<uint8_t>(0x40 + offset); }
        void Out(uint16_t, uint8_t) override {}
    } card;
    pc::PowerOn({.virtualClock = true});
    pc::MapPorts(0x2E8, 4, &card);
    pc::MapPorts(0xFFFE, 4, &card);  // running off the top of the bus
    EXPECT_EQ(pc::inb(0x2EB), 0x43);
    EXPECT_EQ(pc::inb(0xFFFF), 0x41);
    pc::PowerOn({.virtualClock = true});
    EXPECT_EQ(pc::inb(0x2EB), 0xFF);
    EXPECT_EQ(pc::inb(0xFFFF), 0xFF);
    pc::outb(pc::pic::kDataPort, 0x5A);  // the PIC's mask register answers as before
    EXPECT_EQ(pc::inb(pc::pic::kDataPort), 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Clocks, PicTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "VirtualClock" : "RealClock"; });

}  // namespace
