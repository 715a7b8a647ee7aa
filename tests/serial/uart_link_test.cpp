// The UART back-end through the PC as the terminal meets it: register values and their order,
// the receive interrupt and its ring, flow control, and putting everything back.
#include "serial/uart/uart_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/pic.h"
#include "pc/ports.h"
#include "pc/program.h"
#include "pc/uart8250.h"
#include "port_script.h"
#include "tests/support/scripted_line.h"

namespace {

namespace link = serial::uart;

struct Access {
    bool write;
    uint16_t port;
    uint8_t value;
    bool operator==(const Access&) const = default;
};

std::string Show(const std::vector<Access>& t) {
    std::string s;
    char buf[24];
    for (const Access& a : t) {
        snprintf(buf, sizeof buf, "%s %03X %02X\n", a.write ? "out" : "in", a.port, a.value);
        s += buf;
    }
    return s;
}

void PreviousHandler() {}

struct UartLinkTest : ::testing::Test {
    rilo_test::ScriptedLine com1, com2;
    std::vector<Access> trace;
    std::function<void(const Access&)> onAccess;

    void PowerOn(bool withCom2 = true) {
        pc::PowerOn({.com = {&com1, withCom2 ? &com2 : nullptr, nullptr, nullptr}, .virtualClock = true});
        pc::SetPortTrace([this](bool w, uint16_t p, uint8_t v) {
            trace.push_back({w, p, v});
            if (onAccess) onAccess(trace.back());
        });
        link::StartLink();
    }
    void SetUp() override { PowerOn(); }

    // Lets the PC run, as the terminal's idle loop does, until the line has nothing left.
    void DrainLine(rilo_test::ScriptedLine& line) {
        for (int guard = 0; guard < 1'000'000 && line.Pending() > 0; ++guard) pc::IdlePoint();
        pc::clock::AdvanceBy(100'000);
        pc::Service();
    }
    std::string ReadAll() {
        std::string got;
        while (link::ByteWaiting()) got += static_cast<char>(link::ReadByte());
        return got;
    }
    int Reads(uint16_t port) const {
        int n = 0;
        for (const Access& a : trace) n += !a.write && a.port == port;
        return n;
    }
};

TEST_F(UartLinkTest, OpenPortProgramsTheRegistersInOrder) {
    pc::outb(0x3F9, 0x05);
    pc::outb(0x3FC, 0x03);
    pc::SetIntVec(0x0C, PreviousHandler);
    trace.clear();
    ASSERT_TRUE(link::OpenPort(1, 2400));
    const std::vector<Access> want = {
        {false, 0x3F9, 0x05}, {false, 0x3FC, 0x03},  // save IER and MCR
        {true, 0x3F9, 0x00},  {false, 0x3F9, 0x00},  // presence test
        {true, 0x3F9, 0x01},  {true, 0x3FC, 0x0B},  // received data only; DTR RTS OUT2
        {false, 0x021, 0xB8}, {true, 0x021, 0xA8},  // unmask IRQ 4
        {false, 0x3F8, 0x00}, {false, 0x3F9, 0x01}, {false, 0x3FA, 0x01},  // clear what waits
        {false, 0x3FB, 0x03}, {false, 0x3FC, 0x0B}, {false, 0x3FD, 0x60}, {true, 0x020, 0x20},  // end of interrupt
        {false, 0x3FB, 0x03}, {true, 0x3FB, 0x83},  // divisor 48
        {true, 0x3F8, 0x30},  {true, 0x3F9, 0x00},  {true, 0x3FB, 0x03},
    };
    EXPECT_EQ(Show(trace), Show(want));
    EXPECT_TRUE(link::PortOpen);
    EXPECT_EQ(pc::GetIntVec(0x0C), &link::ReceiveInterrupt);
}

TEST_F(UartLinkTest, RateGivesDivisorAndTheLineFormatIsLeftAsFound) {
    struct Case {
        uint16_t rate;
        uint16_t divisor;
    } cases[] = {{57600, 2}, {38400, 3}, {19200, 6}, {2400, 48}, {300, 384}, {110, 1047}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        PowerOn();
        pc::outb(0x3FB, 0x1A);  // 7E1, as MODE left it
        ASSERT_TRUE(link::OpenPort(1, c.rate));
        EXPECT_EQ(pc::inb(0x3FB), 0x1A);
        pc::outb(0x3FB, 0x9A);
        EXPECT_EQ(pc::inb(0x3F8) | (pc::inb(0x3F9) << 8), c.divisor);
        pc::outb(0x3FB, 0x1A);
        const pc::LineFormat f = com1.Formats().back();
        EXPECT_EQ(f.bitsPerSecond, 115200u / c.divisor);
        EXPECT_EQ(f.dataBits, 7);
        EXPECT_EQ(f.parity, 'E');
        link::ClosePort();
    }
}

TEST_F(UartLinkTest, ReceivedBytesReachReadByteWithoutXonAndXoff) {
    ASSERT_TRUE(link::OpenPort(1, 57600));
    com1.Push({'a', 0x13, 'b', 0x11, 0x13, 0xFF, 0x00, 0x11});
    DrainLine(com1);
    EXPECT_EQ(rilo_test::Hex(ReadAll()), "61 62 FF 00");
    EXPECT_FALSE(link::XoffHeld);
    com1.Push({0x13});
    DrainLine(com1);
    EXPECT_TRUE(link::XoffHeld);
    EXPECT_FALSE(link::ByteWaiting());
    EXPECT_EQ(pc::pic::Isr(), 0);  // every interrupt was ended
}

TEST_F(UartLinkTest, AfterXoffSendByteWaitsForAnyByte) {
    ASSERT_TRUE(link::OpenPort(1, 57600));
    com1.Push({0x13});
    DrainLine(com1);
    ASSERT_TRUE(link::XoffHeld);
    trace.clear();
    int msrReads = 0;
    onAccess = [&](const Access& a) {
        if (!a.write && a.port == 0x3FE && ++msrReads == 1200) com1.Push({'z'});
    };
    link::SendByte('k');
    EXPECT_EQ(com1.Sent(), "k");
    EXPECT_GE(msrReads, 1200);  // it waited, carrier present, until the byte came
    EXPECT_FALSE(link::XoffHeld);
    EXPECT_EQ(ReadAll(), "z");
}

TEST_F(UartLinkTest, AfterXoffSendByteGoesOnceFiveHundredReadsFindNoCarrier) {
    ASSERT_TRUE(link::OpenPort(1, 57600));
    com1.Push({0x13});
    DrainLine(com1);
    com1.SetDcd(false);
    trace.clear();
    link::SendByte('k');
    EXPECT_EQ(com1.Sent(), "k");
    EXPECT_EQ(Reads(0x3FE), 1 + 500);  // the CTS test, then the carrier reads
    EXPECT_TRUE(link::XoffHeld);
}

// A break from outside (SIGTERM, SIGHUP) while the host's XOFF holds a send: the program reads no
// key and writes nothing, yet it ends as a break ends it, within the PC's grace for a break.
TEST_F(UartLinkTest, ABreakEndsASendHeldByXoff) {
    ASSERT_TRUE(link::OpenPort(1, 57600));
    com1.Push({0x13});
    DrainLine(com1);
    ASSERT_TRUE(link::XoffHeld);
    uint64_t raisedUs = 0;
    onAccess = [&](const Access&) {
        if (raisedUs == 0) {
            raisedUs = pc::clock::NowUs();
            pc::RaiseBreak();
        }
        if (pc::clock::NowUs() - raisedUs > 10'000'000) throw std::runtime_error("the break was never acted on");
    };
    int code = -1;
    try {
        link::SendByte('k');
    } catch (const pc::ProgramExit& e) {
        code = e.code;
    } catch (const std::runtime_error& e) {
        ADD_FAILURE() << e.what();
    }
    onAccess = nullptr;
    EXPECT_EQ(code, 255);
    EXPECT_FALSE(pc::BreakPending());
    EXPECT_LE(pc::clock::NowUs() - raisedUs, 1'000'000u);
    EXPECT_EQ(com1.Sent(), "");  // the held byte never went
}

// A send held for ten seconds, by the host's XOFF or by CTS, reads the same status over and over:
// those reads count as idle, so the PC waits off the CPU and time passes (the clock here moves
// only in waits), rather than spinning.
TEST_F(UartLinkTest, AHeldSendWaitsOffTheCpu) {
    struct Case {
        const char* name;
        bool xoff;
    } cases[] = {{"XOFF", true}, {"CTS", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PowerOn();
        ASSERT_TRUE(link::OpenPort(1, 57600));
        if (c.xoff) {
            com1.Push({0x13});
            DrainLine(com1);
            ASSERT_TRUE(link::XoffHeld);
        } else {
            com1.SetCts(false);
        }
        const uint64_t releaseUs = pc::clock::NowUs() + 10'000'000;
        int reads = 0;
        bool released = false;
        onAccess = [&](const Access& a) {
            if (a.write) return;
            if (++reads > 100'000) throw std::runtime_error("spinning on the status");
            if (released || pc::clock::NowUs() < releaseUs) return;
            released = true;
            if (c.xoff)
                com1.Push({0x11});
            else
                com1.SetCts(true);
        };
        EXPECT_NO_THROW(link::SendByte('k'));
        EXPECT_EQ(com1.Sent(), "k");
        EXPECT_GE(pc::clock::NowUs(), releaseUs);
        EXPECT_LT(reads, 2000) << "ten seconds of waiting took one read per idle wait";
        onAccess = nullptr;
        com1.ClearSent();
    }
}

TEST_F(UartLinkTest, SendByteWaitsForCtsOnlyWithHardwareFlow) {
    ASSERT_TRUE(link::OpenPort(1, 57600));
    com1.SetCts(false);
    int msrReads = 0;
    onAccess = [&](const Access& a) {
        if (!a.write && a.port == 0x3FE && ++msrReads == 50) com1.SetCts(true);
    };
    link::SendByte('1');
    EXPECT_EQ(msrReads, 51);
    com1.SetCts(false);
    link::SetHardwareFlow(false);
    trace.clear();
    link::SendByte('2');
    EXPECT_EQ(Reads(0x3FE), 0);
    EXPECT_EQ(com1.Sent(), "12");
    // Each byte raises DTR, RTS and OUT2 first, and goes out with interrupts off.
    EXPECT_EQ(trace.front(), (Access{true, 0x3FC, 0x0B}));
    EXPECT_EQ(trace.back(), (Access{true, 0x3F8, '2'}));
}

// A transmitter still busy with the last byte: THRE shows only after some reads of LSR.
struct BusyTransmitter final : pc::PortDevice {
    int lsrReads = 0, busyReads = 0;
    std::vector<int> writtenAfter;  // LSR reads before each byte was written to THR
    bool interruptsOffAtWrites = true;
    uint8_t In(uint16_t offset) override {
        if (offset == pc::uart::UART_LSR) return ++lsrReads > busyReads ? pc::uart::UART_LSR_THRE : 0;
        if (offset == pc::uart::UART_MSR) return pc::uart::UART_MSR_CTS | pc::uart::UART_MSR_DCD;
        return 0;
    }
    void Out(uint16_t offset, uint8_t) override {
        if (offset != pc::uart::UART_THR) return;
        writtenAfter.push_back(lsrReads);
        interruptsOffAtWrites &= !pc::InterruptFlag();
    }
};

TEST_F(UartLinkTest, SendByteWaitsForTheTransmitHoldingRegisterToEmpty) {
    ASSERT_TRUE(link::OpenPort(1, 57600));
    BusyTransmitter busy;
    pc::MapPorts(0x3F8, 8, &busy);
    busy.busyReads = 40;
    link::SendByte('a');
    busy.lsrReads = 0;
    busy.busyReads = 0;
    link::SendByte('b');
    EXPECT_EQ(busy.writtenAfter, (std::vector<int>{41, 1}));
    EXPECT_TRUE(busy.interruptsOffAtWrites);
    EXPECT_TRUE(pc::InterruptFlag());
}

// The 8259's mask and the divisor are changed with interrupts off, so that the handler never
// meets them half done; they are on again afterwards.
TEST_F(UartLinkTest, MaskAndDivisorAreWrittenWithInterruptsOff) {
    std::vector<std::string> on;
    bool dlab = false;
    onAccess = [&](const Access& a) {
        if (!a.write) return;
        const bool guarded =
            a.port == pc::pic::kDataPort || a.port == 0x3FB || (dlab && (a.port == 0x3F8 || a.port == 0x3F9));
        if (a.port == 0x3FB) dlab = a.value & pc::uart::UART_LCR_DLAB;
        if (guarded && pc::InterruptFlag()) on.push_back(Show({a}));
    };
    ASSERT_TRUE(link::OpenPort(1, 2400));
    link::ClosePort();
    onAccess = nullptr;
    EXPECT_EQ(on, std::vector<std::string>{});
    EXPECT_TRUE(pc::InterruptFlag());
}

// The handler lets interrupts in at once, so a line of higher priority raised while it runs is
// served inside it, before its own end of interrupt.
std::string nesting;
void ReceiveAndNoteNesting() {
    nesting += "4 ";
    pc::pic::SetLine(3, 9, true);
    link::ReceiveInterrupt();
    nesting += "4-end ";
}
TEST_F(UartLinkTest, TheReceiveHandlerLetsHigherPrioritiesIn) {
    ASSERT_TRUE(link::OpenPort(1, 57600));
    nesting.clear();
    pc::SetIntVec(0x0C, ReceiveAndNoteNesting);
    pc::SetIntVec(0x0B, [] {
        nesting += "3 ";
        pc::outb(pc::pic::kCommandPort, pc::pic::kEoi);
    });
    pc::outb(pc::pic::kDataPort, pc::inb(pc::pic::kDataPort) & ~0x08);
    com1.Push("x");
    DrainLine(com1);
    EXPECT_EQ(nesting, "4 3 4-end ");
    EXPECT_EQ(ReadAll(), "x");
}

TEST_F(UartLinkTest, FullRingLosesTheByteAndReceptionGoesOn) {
    ASSERT_TRUE(link::OpenPort(1, 57600));
    std::string sent;
    for (int i = 0; i < 1024; ++i) sent += static_cast<char>('A' + i % 26);
    com1.Push(sent);
    com1.Push("!");  // arrives while 1024 are held
    DrainLine(com1);
    EXPECT_EQ(link::RingCount, 1024);
    EXPECT_EQ(ReadAll(), sent);
    com1.Push("more");
    DrainLine(com1);
    EXPECT_EQ(ReadAll(), "more");
}

TEST_F(UartLinkTest, IndicesReturnToZeroAfter1025Bytes) {
    ASSERT_TRUE(link::OpenPort(1, 57600));
    for (int i = 0; i < 1025; ++i) {
        const uint8_t b = static_cast<uint8_t>('A' + i % 26);
        com1.Push({b});
        DrainLine(com1);
        ASSERT_EQ(link::ReadByte(), b);
    }
    EXPECT_EQ(link::RingHead, 0);
    EXPECT_EQ(link::RingTail, 0);
    EXPECT_EQ(link::RingCount, 0);
}

TEST_F(UartLinkTest, IrqOptionMovesOnlyItsPort) {
    pc::uart::At(1)->SetIrq(5);  // COM2's card jumpered to IRQ 5
    link::PortIrq[2] = 5;
    ASSERT_TRUE(link::OpenPort(2, 9600));
    EXPECT_EQ(pc::GetIntVec(0x0D), &link::ReceiveInterrupt);
    EXPECT_EQ(pc::GetIntVec(0x0B), nullptr);
    EXPECT_EQ(pc::pic::Imr(), 0xB8 & ~0x20);
    EXPECT_EQ(link::PortIrq[1], 4);
    com2.Push("irq5");
    DrainLine(com2);
    EXPECT_EQ(ReadAll(), "irq5");
    link::ClosePort();
    EXPECT_EQ(pc::pic::Imr(), 0xB8);
    EXPECT_EQ(pc::GetIntVec(0x0D), nullptr);
}

TEST_F(UartLinkTest, IrqOutsideTheUsableLinesKeepsThePortsOwn) {
    for (uint8_t irq : {0, 1, 8, 9}) {
        SCOPED_TRACE(irq);
        PowerOn();
        link::PortIrq[1] = irq;
        ASSERT_TRUE(link::OpenPort(1, 9600));
        EXPECT_EQ(pc::GetIntVec(0x0C), &link::ReceiveInterrupt);
        EXPECT_EQ(pc::pic::Imr(), 0xB8 & ~0x10);
        EXPECT_EQ(pc::GetIntVec(0x08 + irq), nullptr);
        link::ClosePort();
    }
}

TEST_F(UartLinkTest, ClosePortPutsBackWhatOpenPortFoundOnce) {
    pc::outb(0x3F9, 0x02);
    pc::outb(0x3FC, 0x01);
    pc::SetIntVec(0x0C, PreviousHandler);
    ASSERT_TRUE(link::OpenPort(1, 1200));
    trace.clear();
    link::ClosePort();
    const std::vector<Access> want = {
        {true, 0x3FC, 0x01}, {true, 0x3F9, 0x02}, {true, 0x021, 0xB8}, {true, 0x020, 0x20}};
    EXPECT_EQ(Show(trace), Show(want));
    EXPECT_EQ(pc::GetIntVec(0x0C), &PreviousHandler);
    EXPECT_FALSE(link::PortOpen);
    pc::outb(0x3FB, 0x80);
    EXPECT_EQ(pc::inb(0x3F8), 96);  // the rate stays
    pc::outb(0x3FB, 0x03);
    trace.clear();
    link::ClosePort();
    EXPECT_TRUE(trace.empty());
}

TEST_F(UartLinkTest, ClosePortWithoutOpenTouchesNothing) {
    link::ClosePort();
    EXPECT_TRUE(trace.empty());
}

TEST_F(UartLinkTest, OpenPortWhereNothingAnswers) {
    PowerOn(false);
    trace.clear();
    EXPECT_FALSE(link::OpenPort(2, 2400));
    const std::vector<Access> want = {
        {false, 0x2F9, 0xFF}, {false, 0x2FC, 0xFF}, {true, 0x2F9, 0x00}, {false, 0x2F9, 0xFF}};
    EXPECT_EQ(Show(trace), Show(want));  // the 0 written stays; nothing is given back
    EXPECT_FALSE(link::PortOpen);
    EXPECT_EQ(pc::GetIntVec(0x0B), nullptr);
    EXPECT_EQ(pc::pic::Imr(), 0xB8);
    trace.clear();
    link::ClosePort();
    EXPECT_TRUE(trace.empty());
}

TEST_F(UartLinkTest, OpenPortWhileOpenClosesTheOldPortFirst) {
    ASSERT_TRUE(link::OpenPort(1, 9600));
    com1.Push("x");
    DrainLine(com1);
    ASSERT_TRUE(link::OpenPort(2, 9600));
    EXPECT_EQ(pc::GetIntVec(0x0C), nullptr);
    EXPECT_EQ(pc::GetIntVec(0x0B), &link::ReceiveInterrupt);
    EXPECT_EQ(pc::pic::Imr(), 0xB8 & ~0x08);
    EXPECT_EQ(ReadAll(), "x");  // the ring is not emptied
}

}  // namespace
