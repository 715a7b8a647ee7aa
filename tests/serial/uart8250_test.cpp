// The 8250 as a program meets it on the bus: registers, interrupt line, pacing, modem lines.
#include "pc/uart8250.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "port_script.h"
#include "tests/support/scripted_line.h"

namespace {

using rilo_test::RunPortScript;

// One case of a register's table: a script run on a freshly powered PC.
struct RegisterCase {
    const char* what;
    std::vector<std::string> script;
};

struct Uart8250Test : ::testing::Test {
    rilo_test::ScriptedLine line;
    void SetUp() override { PowerOn(); }
    void PowerOn() {
        line = rilo_test::ScriptedLine{};
        pc::PowerOn({.com = {&line, nullptr, nullptr, nullptr}, .virtualClock = true});
    }
    void RunTable(const std::vector<RegisterCase>& cases) {
        for (const RegisterCase& c : cases) {
            SCOPED_TRACE(c.what);
            PowerOn();
            RunPortScript(line, c.script);
        }
    }
    // How many bytes a polling reader takes at once, without the clock moving on.
    int ReadAllWaiting() {
        int n = 0;
        for (; pc::inb(0x3FD) & pc::uart::UART_LSR_DR; ++n) (void)pc::inb(0x3F8);
        return n;
    }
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
                            "wanted 0",  // RTS down: the far end holds its bytes
                            "out 3FC 02",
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

// COM1's registers: RBR/THR 3F8, IER 3F9, IIR 3FA, LCR 3FB, MCR 3FC, LSR 3FD, MSR 3FE, SCR 3FF.
// The scripted line starts with CTS, DSR and DCD on and RI off. In loopback (MCR bit 4) the
// chip's outputs are its own inputs: that is how a test reaches an overrun and every change.

TEST_F(Uart8250Test, ReceiverBufferAndTransmitHolding) {
    RunTable({
        {"a read returns the byte and clears DR", {"push 41", "in 3FD 61", "in 3F8 41", "in 3FD 60"}},
        {"a read lowers the received-data interrupt",
         {"out 3FC 08", "out 3F9 01", "push 41", "irq 4 1", "in 3F8 41", "in 3FA 01", "irq 4 0"}},
        {"a second read returns the same byte", {"push 41", "in 3F8 41", "in 3F8 41", "in 3FD 60"}},
        {"with DLAB set a read is the divisor's low byte, and the byte waits",
         {"push 41", "out 3FB 83", "in 3F8 0C", "in 3FD 61", "out 3FB 03", "in 3F8 41"}},
        {"a write goes to the line", {"out 3F8 41", "out 3F8 0D", "sent 41 0D"}},
        {"with DLAB set a write is the divisor's low byte, not sent",
         {"out 3FB 80", "out 3F8 06", "in 3F8 06", "out 3FB 03", "sent", "in 3FD 60"}},
        {"in loopback a write is received, not sent", {"out 3FC 10", "out 3F8 5A", "sent", "in 3FD 61", "in 3F8 5A"}},
        {"in loopback a second write before a read overruns the first",
         {"out 3FC 10", "out 3F8 01", "out 3F8 02", "in 3FD 63", "in 3F8 02"}},
    });
}

TEST_F(Uart8250Test, InterruptEnable) {
    RunTable({
        {"a read returns the four enables, bits 4-7 as 0", {"out 3F9 FF", "in 3F9 0F"}},
        {"with DLAB set it is the divisor's high byte",
         {"out 3FB 80", "in 3F9 00", "out 3F9 04", "in 3F9 04", "out 3FB 03", "in 3F9 00"}},
        {"ERBFI with a byte waiting raises at once", {"out 3FC 08", "push 41", "irq 4 0", "out 3F9 01", "irq 4 1"}},
        {"ETBEI with THR empty raises THRE at once", {"out 3FC 08", "out 3F9 02", "irq 4 1", "in 3FA 02"}},
        {"clearing ETBEI drops THRE; setting it again raises it again",
         {"out 3FC 08", "out 3F9 02", "irq 4 1", "out 3F9 00", "irq 4 0", "in 3FA 01", "out 3F9 02", "irq 4 1"}},
        {"ELSI with an overrun raises",
         {"out 3FC 18", "out 3F8 01", "out 3F8 02", "irq 4 0", "out 3F9 04", "irq 4 1", "in 3FA 06"}},
        {"EDSSI with a modem change raises",
         {"out 3FC 18", "irq 4 0", "out 3F9 08", "irq 4 1", "in 3FA 00", "in 3FE 83", "in 3FA 01", "irq 4 0"}},
        {"0 lowers a raised line",
         {"out 3FC 08", "out 3F9 01", "push 41", "irq 4 1", "out 3F9 00", "irq 4 0", "in 3FA 01", "in 3FD 61"}},
    });
}

TEST_F(Uart8250Test, InterruptIdentification) {
    RunTable({
        {"nothing pending reads 01", {"in 3FA 01", "out 3FC 08", "irq 4 0"}},
        {"a source whose enable is off is not named", {"push 41", "out 3F9 0A", "in 3FD 61", "in 3FA 02"}},
        {"a read naming received data clears nothing",
         {"out 3F9 01", "push 41", "in 3FA 04", "in 3FA 04", "in 3FD 61"}},
        {"a read naming THRE acknowledges it", {"out 3FC 08", "out 3F9 02", "in 3FA 02", "in 3FA 01", "irq 4 0"}},
        {"a THR write raises THRE again",
         {"out 3FC 08", "out 3F9 02", "in 3FA 02", "irq 4 0", "out 3F8 41", "irq 4 1", "in 3FA 02"}},
        {"a FIFO control write switches no FIFO on", {"out 3FA C7", "in 3FA 01", "out 3F9 02", "in 3FA 02"}},
    });
}

// Line status > received data > THRE > modem status: with all four pending, each read that
// clears the source named brings up the next.
TEST_F(Uart8250Test, InterruptSourcesAreNamedInPriorityOrder) {
    RunTable({
        {"all four, cleared from the highest",
         {"out 3FC 18",  // loopback: CTS and DSR fall (DCTS, DDSR)
          "out 3F8 01", "out 3F8 02",  // a byte waits, the first was overrun
          "out 3F9 0F", "irq 4 1", "in 3FA 06", "in 3FD 63",  // line status, cleared by reading LSR
          "in 3FA 04", "in 3F8 02",  // received data, cleared by reading RBR
          "in 3FA 02",  // THRE, cleared by this read
          "in 3FA 00", "in 3FE 83",  // modem status, cleared by reading MSR
          "in 3FA 01", "irq 4 0"}},
        {"received data before THRE", {"out 3F9 03", "push 41", "in 3FA 04", "in 3FA 04", "in 3F8 41", "in 3FA 02"}},
        {"THRE before modem status", {"out 3FC 10", "out 3F9 0A", "in 3FA 02", "in 3FA 00", "in 3FE 0B", "in 3FA 01"}},
        {"line status before received data",
         {"out 3FC 10", "out 3F8 01", "out 3F8 02", "out 3F9 05", "in 3FA 06", "in 3FD 63", "in 3FA 04", "in 3F8 02",
          "in 3FA 01"}},
    });
}

TEST_F(Uart8250Test, LineControl) {
    RunTable({
        {"a read returns all eight bits",
         {"out 3FB 5B", "in 3FB 5B", "out 3FB 9B", "in 3FB 9B", "out 3FB 03", "in 3FB 03"}},
        {"DLAB moves offsets 0 and 1 to the divisor and back",
         {"out 3F9 05", "out 3FB 80", "out 3F8 34", "out 3F9 12", "in 3F8 34", "in 3F9 12", "out 3FB 00", "in 3F9 05"}},
    });
}

TEST_F(Uart8250Test, ModemControl) {
    RunTable({
        {"a read returns the five controls, bits 5-7 as 0", {"out 3FC FF", "in 3FC 1F", "out 3FC 0B", "in 3FC 0B"}},
        {"OUT2 alone gates the interrupt onto the bus",
         {"out 3F9 02", "irq 4 0", "out 3FC 08", "irq 4 1", "out 3FC 07", "irq 4 0", "in 3FA 02"}},
    });
    PowerOn();
    pc::outb(0x3FC, 0x0B);
    EXPECT_TRUE(line.Dtr() && line.Rts());
    pc::outb(0x3FC, 0x1B);
    EXPECT_FALSE(line.Dtr() || line.Rts()) << "in loopback the line sees DTR and RTS inactive";
    pc::outb(0x3FC, 0x0B);
    EXPECT_TRUE(line.Dtr() && line.Rts()) << "leaving loopback gives the line its outputs back";
}

TEST_F(Uart8250Test, LineStatus) {
    RunTable({
        {"at power-on THR and the transmitter are empty", {"in 3FD 60"}},
        {"a read clears the overrun and keeps DR and THRE",
         {"out 3FC 10", "out 3F8 01", "out 3F8 02", "in 3FD 63", "in 3FD 61", "in 3F8 02", "in 3FD 60"}},
        {"reading RBR leaves the overrun for LSR to clear",
         {"out 3FC 10", "out 3F8 01", "out 3F8 02", "in 3F8 02", "in 3FD 62", "in 3FD 60"}},
        {"a read lowers the line-status interrupt",
         {"out 3FC 18", "out 3F9 04", "out 3F8 01", "out 3F8 02", "irq 4 1", "in 3FA 06", "in 3FD 63", "in 3FA 01",
          "irq 4 0"}},
        {"a write changes nothing (factory test only)", {"out 3FD 1F", "in 3FD 60", "in 3FA 01"}},
    });
}

TEST_F(Uart8250Test, ModemStatus) {
    RunTable({
        {"at power-on the lines show with no change", {"in 3FE B0", "in 3FE B0"}},
        {"a read clears the changes, not the lines", {"out 3FC 10", "in 3FE 0B", "in 3FE 00"}},
        {"RI sets TERI on its trailing edge only",
         {"out 3FC 10", "in 3FE 0B", "out 3FC 14", "in 3FE 40", "out 3FC 10", "in 3FE 04", "in 3FE 00"}},
        {"changes add up until read", {"out 3FC 10", "in 3FE 0B", "out 3FC 12", "out 3FC 10", "in 3FE 01"}},
        {"a write changes nothing (factory test only)", {"out 3FE FF", "in 3FE B0"}},
    });
}

TEST_F(Uart8250Test, ScratchHoldsWhatWasWritten) { RunTable({{"scratch", {"out 3FF A5", "in 3FF A5", "in 3FD 60"}}}); }

// In loopback each modem output feeds exactly one input: RTS to CTS, DTR to DSR, OUT1 to RI and
// OUT2 to DCD. Each raised and dropped alone shows its input and its change, and no other.
TEST_F(Uart8250Test, LoopbackWiresEachModemOutputToItsInput) {
    RunTable({
        {"RTS to CTS", {"out 3FC 10", "in 3FE 0B", "out 3FC 12", "in 3FE 11", "out 3FC 10", "in 3FE 01"}},
        {"DTR to DSR", {"out 3FC 10", "in 3FE 0B", "out 3FC 11", "in 3FE 22", "out 3FC 10", "in 3FE 02"}},
        {"OUT1 to RI", {"out 3FC 10", "in 3FE 0B", "out 3FC 14", "in 3FE 40", "out 3FC 10", "in 3FE 04"}},
        {"OUT2 to DCD", {"out 3FC 10", "in 3FE 0B", "out 3FC 18", "in 3FE 88", "out 3FC 10", "in 3FE 08"}},
    });
}

// A program that looks late (the idle wait sleeps in whole milliseconds) takes at once the
// characters that arrived in full meanwhile, up to 20 ms of them; then the rate holds again.
TEST_F(Uart8250Test, ALateReaderCatchesUpWithinTheWindow) {
    constexpr uint64_t kCharNs = 173'611;  // 57600 8N1: ten bits
    struct Case {
        const char* what;
        uint64_t lateUs;
        int atOnce;
    } cases[] = {
        {"10 ms late: the 57 characters that arrived meanwhile", 10'000, 57},
        {"one character late: that one", 174, 1},
        {"a second late: the window's 20 ms, 115 characters, and the one due now", 1'000'000, 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PowerOn();
        RunPortScript(line, {"out 3FB 80", "out 3F8 02", "out 3F9 00", "out 3FB 03"});
        line.Push(std::string(400, 'x'));
        EXPECT_EQ(ReadAllWaiting(), 1) << "the first character is there at once";
        pc::clock::AdvanceBy(c.lateUs);
        EXPECT_EQ(ReadAllWaiting(), c.atOnce);
        // Then the line is paced again: one character each character time, never two at once.
        int paced = 0;
        for (int i = 0; i < 4; ++i) {
            pc::clock::AdvanceBy(kCharNs / 1000 + 1);
            const int n = ReadAllWaiting();
            EXPECT_LE(n, 1);
            paced += n;
        }
        EXPECT_GE(paced, 3);
    }
}

}  // namespace
