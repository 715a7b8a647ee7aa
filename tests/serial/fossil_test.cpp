// The FOSSIL back-end's calls, and the INT 14h driver that answers them over a line.
#include "serial/fossil/fossil_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/fossil.h"
#include "pc/machine.h"
#include "pc/regs.h"
#include "tests/support/hex.h"
#include "tests/support/scripted_line.h"

namespace {

namespace link = serial::fossil;

struct Call {
    uint8_t ah, al;
    uint16_t dx, bx;
};

struct FossilTest : ::testing::Test {
    rilo_test::ScriptedLine com1, com4;
    std::vector<Call> calls;

    void SetUp() override {
        pc::PowerOn(
            {.serial = pc::SerialHardware::Fossil, .com = {&com1, nullptr, nullptr, &com4}, .virtualClock = true});
        // Watches every call on its way to the driver, as a TSR chained in front of it would.
        auto driver = std::make_shared<pc::SoftwareInterrupt>();
        *driver = pc::HookInterrupt(0x14, [this, driver](pc::Regs& r) {
            calls.push_back({r.AH(), r.AL(), r.dx, r.bx});
            (*driver)(r);
        });
    }
    void Settle() {
        for (int i = 0; i < 100; ++i) pc::IdlePoint();
    }
};

TEST_F(FossilTest, OpenPortAnswersOnlyForPortsWithALine) {
    struct Case {
        uint16_t port;
        bool open;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {4, false}, {0xFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        calls.clear();
        EXPECT_EQ(link::OpenPort(c.port), c.open);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].ah, 0x04);
        EXPECT_EQ(calls[0].dx, c.port);
        EXPECT_EQ(calls[0].bx, 0);
    }
    EXPECT_TRUE(com1.Dtr());  // initialising raises DTR
}

TEST(FossilWithoutLines, NoDriverAnswers) {
    pc::PowerOn({.serial = pc::SerialHardware::Fossil, .virtualClock = true});
    EXPECT_FALSE(link::OpenPort(0));
}

// Only the whole signature 1954h in AX counts as a driver: a resident program that answers
// INT 14h with something else (a BIOS serial service, another driver) is not one.
TEST(FossilWithoutLines, OnlyTheWholeSignatureIsADriver) {
    for (const uint16_t ax : {0x1954, 0x1955, 0x1854, 0x0054, 0x1900, 0x5419}) {
        SCOPED_TRACE(ax);
        pc::PowerOn({.serial = pc::SerialHardware::Fossil, .virtualClock = true});
        static uint16_t answer;
        answer = ax;
        pc::HookInterrupt(0x14, [](pc::Regs& r) {
            if (r.AH() == 0x04) r.ax = answer;
        });
        EXPECT_EQ(link::OpenPort(0), ax == 0x1954);
    }
}

// Function 00h's AL as the driver reads it: rate in bits 7-5, parity in 4-3 (01 odd, 11 even),
// two stop bits with bit 2, five to eight data bits in 1-0.
TEST_F(FossilTest, TheDriverSetsTheLineFromTheParameterByte) {
    struct Case {
        uint8_t al;
        pc::LineFormat want;
    } cases[] = {
        {0xE3, {9600, 8, 'N', 1}}, {0xEB, {9600, 8, 'O', 1}}, {0xFB, {9600, 8, 'E', 1}}, {0xF3, {9600, 8, 'N', 1}},
        {0xE7, {9600, 8, 'N', 2}}, {0xE2, {9600, 7, 'N', 1}}, {0xE0, {9600, 5, 'N', 1}}, {0x23, {38400, 8, 'N', 1}},
    };
    ASSERT_TRUE(link::OpenPort(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.al));
        pc::Regs r;
        r.SetAH(0x00);
        r.SetAL(c.al);
        r.dx = 0;
        pc::Intr(0x14, r);
        ASSERT_FALSE(com1.Formats().empty());
        const pc::LineFormat got = com1.Formats().back();
        EXPECT_EQ(got.bitsPerSecond, c.want.bitsPerSecond);
        EXPECT_EQ(got.dataBits, c.want.dataBits);
        EXPECT_EQ(got.parity, c.want.parity);
        EXPECT_EQ(got.stopBits, c.want.stopBits);
    }
}

// A locked port keeps its rate whatever function 00h asks; the framing still follows the call.
TEST_F(FossilTest, ALockedRateStaysWhateverTheCallAsks) {
    ASSERT_TRUE(link::OpenPort(0));
    pc::fossil::LockRate(0, 57600);
    for (uint8_t al : {0x63, 0x23, 0x7A}) {  // 600 8N1, 38400 8N1, 600 7E1
        SCOPED_TRACE(static_cast<int>(al));
        pc::Regs r;
        r.SetAH(0x00);
        r.SetAL(al);
        r.dx = 0;
        pc::Intr(0x14, r);
        EXPECT_EQ(com1.Formats().back().bitsPerSecond, 57600u);
    }
    EXPECT_EQ(com1.Formats().back().dataBits, 7);
    EXPECT_EQ(com1.Formats().back().parity, 'E');
    link::SetBaudRate(3, 57600);  // another port: not locked
    EXPECT_EQ(com4.Formats().back().bitsPerSecond, 600u);
    pc::PowerOn({.serial = pc::SerialHardware::Fossil, .com = {&com1, nullptr, nullptr, nullptr}});
    ASSERT_TRUE(link::OpenPort(0));
    link::SetBaudRate(0, 57600);
    EXPECT_EQ(com1.Formats().back().bitsPerSecond, 600u);  // a new run starts unlocked
}

// Deinitialising leaves DTR as it is, so that a port left to another program keeps its call.
TEST_F(FossilTest, DeinitialisingLeavesDtrUp) {
    ASSERT_TRUE(link::OpenPort(0));
    ASSERT_TRUE(com1.Dtr());
    link::ClosePort(0);
    EXPECT_TRUE(com1.Dtr());
}

TEST_F(FossilTest, RateCodes) {
    struct Case {
        uint32_t rate;
        uint8_t code;
        uint32_t driverRate;
    } cases[] = {{300, 0x43, 300},   {600, 0x63, 600},   {1200, 0x83, 1200},   {2400, 0xA3, 2400},
                 {4800, 0xC3, 4800}, {9600, 0xE3, 9600}, {19200, 0x03, 19200}, {38400, 0x23, 38400},
                 {110, 0x63, 600},   {57600, 0x63, 600}, {14400, 0x63, 600},   {0x10000 + 9600, 0x63, 600}};
    ASSERT_TRUE(link::OpenPort(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        calls.clear();
        link::SetBaudRate(0, c.rate);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].ah, 0x00);
        EXPECT_EQ(calls[0].al, c.code);
        EXPECT_EQ(calls[0].al & 0x1F, 0x03);
        const pc::LineFormat f = com1.Formats().back();
        EXPECT_EQ(f.bitsPerSecond, c.driverRate);
        EXPECT_EQ(f.dataBits, 8);
        EXPECT_EQ(f.parity, 'N');
        EXPECT_EQ(f.stopBits, 1);
    }
}

TEST_F(FossilTest, FlowBytesAndTheCallsThatNameThePort) {
    ASSERT_TRUE(link::OpenPort(3));
    calls.clear();
    link::SetHardwareFlow(3, true);
    link::SetHardwareFlow(3, false);
    link::ByteWaiting(3);
    link::SendByte(3, 'x');
    link::ClosePort(3);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].ah, 0x0F);
    EXPECT_EQ(calls[0].al, 0x0B);
    EXPECT_EQ(calls[1].ah, 0x0F);
    EXPECT_EQ(calls[1].al, 0x09);
    EXPECT_EQ(calls[2].ah, 0x03);
    EXPECT_EQ(calls[3].ah, 0x01);
    EXPECT_EQ(calls[3].al, 'x');
    EXPECT_EQ(calls[4].ah, 0x05);
    for (const Call& c : calls) EXPECT_EQ(c.dx, 3);
    EXPECT_EQ(pc::fossil::FlowByte(3), 0x09);
    EXPECT_FALSE(pc::fossil::Active(3));
    EXPECT_EQ(com4.Sent(), "x");
}

TEST_F(FossilTest, BytesCrossBothWaysUnchanged) {
    ASSERT_TRUE(link::OpenPort(0));
    link::SetHardwareFlow(0, false);
    com1.Push(
        std::string("\x00\xFF\x1B"
                    "abc",
                    6));
    Settle();
    std::string got;
    while (link::ByteWaiting(0)) got += static_cast<char>(link::ReadByte(0));
    EXPECT_EQ(got, std::string("\x00\xFF\x1B"
                               "abc",
                               6));
    for (uint8_t b : {0x00, 0xFF, 0x7F}) link::SendByte(0, b);
    EXPECT_EQ(com1.Sent(), std::string("\x00\xFF\x7F", 3));
}

TEST_F(FossilTest, HostXoffHoldsTransmitUntilXon) {
    ASSERT_TRUE(link::OpenPort(0));
    link::SetHardwareFlow(0, true);
    com1.Push({0x13, 'a'});
    Settle();
    link::SendByte(0, '1');
    Settle();
    EXPECT_EQ(com1.Sent(), "");
    EXPECT_EQ(link::ReadByte(0), 'a');  // XOFF itself never reaches the program
    EXPECT_FALSE(link::ByteWaiting(0));
    com1.Push({0x11});
    Settle();
    EXPECT_EQ(com1.Sent(), "1");
}

TEST_F(FossilTest, CtsHoldsTransmitOnlyWhenAskedFor) {
    ASSERT_TRUE(link::OpenPort(0));
    com1.SetCts(false);
    link::SetHardwareFlow(0, true);
    link::SendByte(0, '1');
    EXPECT_EQ(com1.Sent(), "");
    link::SetHardwareFlow(0, false);
    EXPECT_EQ(com1.Sent(), "1");
    link::SendByte(0, '2');
    EXPECT_EQ(com1.Sent(), "12");
}

TEST_F(FossilTest, FullReceiveBufferAsksTheHostToStopAndGoOn) {
    ASSERT_TRUE(link::OpenPort(0));
    link::SetHardwareFlow(0, true);
    com1.Push(std::string(pc::fossil::kReceiveBufferSize + 100, 'q'));
    Settle();
    EXPECT_EQ(com1.Sent(), "\x13");
    EXPECT_FALSE(com1.Rts());
    EXPECT_EQ(com1.Pending(), 100u);  // the rest waits on the line; nothing is lost
    size_t got = 0;
    for (int polls = 0; polls < 100'000 && got < pc::fossil::kReceiveBufferSize + 100; ++polls)
        if (link::ByteWaiting(0)) {
            ASSERT_EQ(link::ReadByte(0), 'q');
            ++got;
        }
    EXPECT_EQ(got, pc::fossil::kReceiveBufferSize + 100);
    EXPECT_EQ(com1.Sent(), "\x13\x11");
    EXPECT_TRUE(com1.Rts());
}

// A buffer that hovers at the high mark (the program takes a byte, the host sends one) asks the
// host to stop once: no XON, no RTS raised, until the buffer is down to the low mark.
TEST_F(FossilTest, FlowControlKeepsItsGapBetweenTheMarks) {
    ASSERT_TRUE(link::OpenPort(0));
    link::SetHardwareFlow(0, true);
    constexpr size_t kHigh = pc::fossil::kReceiveBufferSize * 3 / 4, kLow = pc::fossil::kReceiveBufferSize / 4;
    com1.Push(std::string(kHigh, 'q'));
    Settle();
    ASSERT_EQ(com1.Sent(), "\x13");
    ASSERT_FALSE(com1.Rts());
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(link::ByteWaiting(0));
        link::ReadByte(0);
        com1.Push("q");
        Settle();
    }
    EXPECT_EQ(com1.Sent(), "\x13");
    EXPECT_FALSE(com1.Rts());
    // Read on until the host is let go: by then the buffer is down at the low mark, not before.
    while (com1.Sent().size() == 1 && link::ByteWaiting(0)) link::ReadByte(0);
    EXPECT_EQ(com1.Sent(), "\x13\x11");
    EXPECT_TRUE(com1.Rts());
    size_t left = 0;
    while (link::ByteWaiting(0)) link::ReadByte(0), ++left;
    EXPECT_LE(left, kLow);
    EXPECT_GE(left, kLow - 2);
}

// A host that sends at once: the buffer runs dry now and then, and then the status says that
// nothing waits, so a polling loop gets to its keys; every byte still comes, once and in order,
// and the host is never held back by a program that keeps up.
TEST_F(FossilTest, AFloodRunsDryNowAndThenWithNothingWaiting) {
    ASSERT_TRUE(link::OpenPort(0));
    link::SetHardwareFlow(0, true);
    std::string flood, sent;
    for (size_t i = 0; i < 3 * pc::fossil::kBytesBetweenDryRuns + 1000; ++i) {
        flood += static_cast<char>('a' + i % 23);
        sent += flood.back();
        if (i % 1000 == 999) sent += (i / 1000) % 2 ? "\x11" : "\x13";  // the host's XON and XOFF, not the program's
    }
    com1.Push(sent);
    std::string got;
    got.reserve(flood.size());
    size_t run = 0, longestRun = 0;
    int dryDuringFlood = 0;
    for (int polls = 0; polls < 10'000'000 && got.size() < flood.size(); ++polls) {
        if (link::ByteWaiting(0)) {
            got += static_cast<char>(link::ReadByte(0));
            longestRun = std::max(longestRun, ++run);
            continue;
        }
        run = 0;
        dryDuringFlood += com1.Pending() > 0;
        EXPECT_FALSE(pc::InputWanted(com4)) << "a port nobody opened reads nothing";
    }
    EXPECT_TRUE(got == flood);
    EXPECT_LE(longestRun, pc::fossil::kBytesBetweenDryRuns + pc::fossil::kReceiveBufferSize);
    EXPECT_GE(dryDuringFlood, 3);
    EXPECT_EQ(com1.Sent(), "") << "a program that keeps up never holds the host back";
}

// A flood of escape sequences: whenever the buffer runs dry, the byte the program read last is
// not an ESC whose follower it would then find missing (and pause 10 ms for); the buffer still
// runs dry now and then, even for a host that sends nothing but ESCs.
TEST_F(FossilTest, AFloodNeverRunsDryRightAfterAnEsc) {
    for (const std::string unit : {"\x1b"
                                   "AB",
                                   "\x1b"}) {
        SCOPED_TRACE(unit.size());
        ASSERT_TRUE(link::OpenPort(0));
        std::string flood;
        while (flood.size() < 3 * pc::fossil::kBytesBetweenDryRuns) flood += unit;
        com1.Push(flood);
        std::string got;
        int dryRuns = 0, dryAfterEsc = 0;
        for (int polls = 0; polls < 10'000'000 && got.size() < flood.size(); ++polls) {
            if (link::ByteWaiting(0)) {
                got += static_cast<char>(link::ReadByte(0));
                continue;
            }
            if (com1.Pending() == 0) continue;
            ++dryRuns;
            dryAfterEsc += !got.empty() && got.back() == '\x1b';
        }
        EXPECT_TRUE(got == flood);
        EXPECT_GE(dryRuns, 1);
        if (unit.size() > 1) {
            EXPECT_EQ(dryAfterEsc, 0);
        }
    }
}

// An ESC that ends what the line holds is kept back for its follower, so the program, which
// pauses 10 ms when it finds the follower missing, reads the two together; an ESC that no byte
// follows reaches the program a moment later all the same.
TEST_F(FossilTest, AnEscIsKeptBackBrieflyForItsFollower) {
    for (const uint64_t followerUs : {500, 1500, 0}) {  // when the follower comes; 0 for never
        SCOPED_TRACE(followerUs);
        ASSERT_TRUE(link::OpenPort(0));
        const uint64_t start = pc::clock::NowUs();
        com1.Push("ab\x1b", start);
        if (followerUs) com1.Push("[m", start + followerUs);
        std::string seen;  // what the program reads, with '.' where the status says nothing waits
        uint64_t escUs = UINT64_MAX;
        while (pc::clock::NowUs() < start + 20'000) {
            if (!link::ByteWaiting(0)) {
                if (seen.empty() || seen.back() != '.') seen += '.';
                continue;
            }
            seen += static_cast<char>(link::ReadByte(0));
            if (seen.back() == '\x1b') escUs = pc::clock::NowUs() - start;
        }
        const std::string expected = followerUs ? "ab.\x1b[m." : "ab.\x1b.";
        EXPECT_NE(seen.find(expected), std::string::npos) << rilo_test::Hex(seen);
        EXPECT_LE(escUs, 5'000u) << "a lone ESC is not held for long";
    }
}

// The idle wait reads a line only when the driver would take from it: not while the program has
// a piece to read, again once it has been told that nothing waits.
TEST_F(FossilTest, TheLineIsNotReadWhileTheBufferRunsDry) {
    ASSERT_TRUE(link::OpenPort(0));
    EXPECT_TRUE(pc::InputWanted(com1));
    com1.Push(std::string(pc::fossil::kBytesBetweenDryRuns + 10, 'x'));
    size_t got = 0, readWhileDry = 0;
    while (link::ByteWaiting(0)) {
        link::ReadByte(0);
        ++got;
        readWhileDry += !pc::InputWanted(com1);
    }
    EXPECT_GE(got, pc::fossil::kBytesBetweenDryRuns);
    EXPECT_GT(readWhileDry, 0u) << "the buffer's last bytes before it ran dry";
    EXPECT_TRUE(pc::InputWanted(com1)) << "told that nothing waits, the driver reads the line again";
    while (link::ByteWaiting(0)) link::ReadByte(0);
    EXPECT_EQ(com1.Pending(), 0u);
}

TEST_F(FossilTest, StatusShowsCarrierAndTheAlwaysBit) {
    ASSERT_TRUE(link::OpenPort(0));
    pc::Regs r;
    r.SetAH(0x03);
    pc::Intr(0x14, r);
    EXPECT_EQ(r.ax, 0x6088);
    com1.SetDcd(false);
    com1.Push("z");
    Settle();
    r = {};
    r.SetAH(0x03);
    pc::Intr(0x14, r);
    EXPECT_EQ(r.ax, 0x6108);
}

}  // namespace
