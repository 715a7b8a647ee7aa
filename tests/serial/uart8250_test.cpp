// The 8250 as a program meets it on the bus: registers, interrupt line, pacing, modem lines.
#include "pc/uart8250.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "port_script.h"
#include "tests/support/scripted_line.h"

namespace {

using rilo_test::RunPortScript;

struct Uart8250Test : ::testing::Test {
    rilo_test::ScriptedLine line;
    void SetUp() override { pc::PowerOn({.com = {&line, nullptr, nullptr, nullptr}, .virtualClock = true}); }
};

TEST_F(Uart8250Test, TheLineKeepsItsSettingsUntilThePortIsProgrammed) {
    EXPECT_TRUE(line.Formats().empty());
    EXPECT_EQ(line.ModemControlCalls(), 0);
}

TEST_F(Uart8250Test, ABaseWithNothingBehindItReadsFF) {
    RunPortScript(line, {"in 2F8 FF", "in 2FD FF", "in 3EE FF", "in 2EE FF", "in 3FD 60"});
}

TEST_F(Uart8250Test, ReceivedByteRaisesTheLineOnlyWithOut2AndErbfi) {
    RunPortScript(line, {
                            "push 41",
                            "irq 4 0",  // nothing enabled
                            "in 3FD 61",  // DR, THRE, TEMT
                            "out 3F9 01",
                            "irq 4 0",  // ERBFI alone: OUT2 keeps INTRPT off the bus
                            "in 3FA 04",
                            "out 3FC 08",
                            "irq 4 1",
                            "in 3F8 41",
                            "in 3FA 01",
                            "in 3FD 60",
                            "irq 4 0",
                        });
}

TEST_F(Uart8250Test, RbrHoldingAByteKeepsTheNextOnTheLine) {
    RunPortScript(line, {"push 31 32", "wait 100000", "in 3FD 61"});
    EXPECT_EQ(line.Pending(), 1u);  // the line waits; nothing is overrun
    RunPortScript(line, {"in 3F8 31", "wait 100000", "in 3FD 61", "in 3F8 32", "in 3FD 60"});
}

TEST_F(Uart8250Test, ReceptionIsPacedAtTheProgrammedRate) {
    struct Case {
        uint8_t lcr;
        uint16_t divisor;
        uint64_t charUs;  // start + data + parity + stop bits at 115200 / divisor, rounded down
    } cases[] = {
        {0x03, 2, 173},  // 57600 8N1: ten bits
        {0x1E, 2, 190},  // 57600 7E2: eleven bits
        {0x03, 12, 1041},  // 9600 8N1
        {0x04, 1047, 68164},  // 110 5N1.5: seven and a half bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.divisor);
        pc::PowerOn({.com = {&line, nullptr, nullptr, nullptr}, .virtualClock = true});
        pc::outb(0x3FB, 0x80);
        pc::outb(0x3F8, static_cast<uint8_t>(c.divisor));
        pc::outb(0x3F9, static_cast<uint8_t>(c.divisor >> 8));
        pc::outb(0x3FB, c.lcr);
        line.Push({0x31, 0x32, 0x33});
        EXPECT_EQ(pc::inb(0x3F8), 0x31);
        for (uint8_t next : {0x32, 0x33}) {
            pc::clock::AdvanceTo(pc::clock::NowUs() + c.charUs - 1);
            EXPECT_EQ(pc::inb(0x3FD) & pc::uart::UART_LSR_DR, 0);
            pc::clock::AdvanceBy(2);
            EXPECT_EQ(pc::inb(0x3FD) & pc::uart::UART_LSR_DR, pc::uart::UART_LSR_DR);
            EXPECT_EQ(pc::inb(0x3F8), next);
            pc::clock::AdvanceBy(0);
        }
    }
}

// The idle wait reads the line only when the chip would take a byte: not while RBR holds one,
// not before the next character can have arrived in full.
TEST_F(Uart8250Test, TheLineIsReadOnlyWhenTheChipWouldTakeAByte) {
    RunPortScript(line, {
                            "out 3FB 80", "out 3F8 02",    "out 3F9 00", "out 3FB 03",  // 57600 8N1: 173 us a byte
                            "wanted 1",   "push 31 32 33", "in 3FD 61",
                            "wanted 0",  // RBR full
                            "in 3F8 31",
                            "wanted 0",  // the next is not due yet
                            "wait 100",   "in 3FD 60",     "wanted 0",   "wait 100",   "in 3FD 61", "wait 1000",
                            "wanted 0",  // RBR full, though the next is long due
                            "in 3F8 32",  "in 3FD 61",     "in 3F8 33",  "wanted 1",
                            "out 3FC 10",  // loopback: the line is not the chip's input
                            "wanted 0",
                        });
}

TEST_F(Uart8250Test, ZeroDivisorDoesNotStopReception) {
    RunPortScript(line, {"out 3FB 83", "out 3F8 00", "out 3F9 00", "out 3FB 03", "push 31 32", "in 3F8 31", "wait 100",
                         "in 3FD 61", "in 3F8 32"});
}

TEST_F(Uart8250Test, LineControlAndDivisorSetTheLinesFormat) {
    struct Case {
        uint8_t lcr;
        uint16_t divisor;
        pc::LineFormat want;
    } cases[] = {
        {0x1A, 96, {1200, 7, 'E', 1}}, {0x0B, 1047, {110, 8, 'O', 1}}, {0x07, 2, {57600, 8, 'N', 2}},
        {0x38, 3, {38400, 5, 'S', 1}}, {0x2A, 48, {2400, 7, 'M', 1}},  {0x03, 12, {9600, 8, 'N', 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcr);
        pc::outb(0x3FB, 0x80);
        pc::outb(0x3F8, static_cast<uint8_t>(c.divisor));
        pc::outb(0x3F9, static_cast<uint8_t>(c.divisor >> 8));
        EXPECT_EQ(pc::inb(0x3F8), static_cast<uint8_t>(c.divisor));
        EXPECT_EQ(pc::inb(0x3F9), c.divisor >> 8);
        pc::outb(0x3FB, c.lcr);
        EXPECT_EQ(pc::inb(0x3FB), c.lcr);
        ASSERT_FALSE(line.Formats().empty());
        const pc::LineFormat got = line.Formats().back();
        EXPECT_EQ(got.bitsPerSecond, c.want.bitsPerSecond);
        EXPECT_EQ(got.dataBits, c.want.dataBits);
        EXPECT_EQ(got.parity, c.want.parity);
        EXPECT_EQ(got.stopBits, c.want.stopBits);
    }
}

TEST_F(Uart8250Test, TransmitGoesToTheLineAndThreInterruptIsAcknowledgedByIir) {
    RunPortScript(line, {"out 3FC 08", "out 3F9 02", "irq 4 1", "in 3FA 02", "in 3FA 01", "irq 4 0", "out 3F8 FF",
                         "out 3F8 00", "sent FF 00", "irq 4 1", "in 3FA 02"});
}

TEST_F(Uart8250Test, ModemLinesShowInMsrWithDeltas) {
    RunPortScript(line, {"in 3FE B0", "out 3FC 08", "out 3F9 08"});
    line.SetCts(false);
    line.SetDcd(false);
    RunPortScript(line, {"irq 4 1", "in 3FA 00", "in 3FE 29", "in 3FE 20", "irq 4 0"});
    line.SetRi(true);
    RunPortScript(line, {"in 3FE 60"});
    line.SetRi(false);
    RunPortScript(line, {"in 3FE 24"});
}

TEST_F(Uart8250Test, ModemControlDrivesDtrAndRts) {
    pc::outb(0x3FC, 0x0B);
    EXPECT_TRUE(line.Dtr());
    EXPECT_TRUE(line.Rts());
    pc::outb(0x3FC, 0x0A);
    EXPECT_FALSE(line.Dtr());
    EXPECT_TRUE(line.Rts());
    const int calls = line.ModemControlCalls();
    pc::outb(0x3FC, 0x02);  // only OUT2 changed: nothing for the line
    EXPECT_EQ(line.ModemControlCalls(), calls);
}

TEST_F(Uart8250Test, LoopbackTurnsTransmitAndModemOutputsBack) {
    RunPortScript(line, {"out 3FC 1F", "out 3F8 5A", "sent", "in 3FD 61", "in 3F8 5A", "in 3FE F0"});
}

}  // namespace
