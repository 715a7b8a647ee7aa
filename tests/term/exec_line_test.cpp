// Both terminals whole, over their real back-ends and a real exec: line to a host script of our own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "host/run/line_set.h"
#include "host/run/run.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/dos_env.h"
#include "pc/fossil.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/pic.h"
#include "pc/program.h"
#include "pc/video.h"
#include "serial/uart/uart_link.h"
#include "term/term.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_line.h"

namespace termtest {
namespace {

// Runs the terminal to its end on the PC as it stands; its console lines go to `out` (or nowhere).
int RunTerminal(std::string* out) {
    pc::SetStdOutSink([out](std::string_view t) {
        if (out) out->append(t);
    });
    int status = 0;
    try {
        term::Main();
    } catch (const pc::ProgramExit& e) {
        status = e.code;
    }
    pc::SetStdOutSink(nullptr);
    return status;
}

using ::testing::HasSubstr;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Page(char fill) {
    std::string page;
    for (int i = 0; i < 2000; ++i) page += std::string{fill, '\x1e'};
    return page;
}

std::string RowAt(uint16_t segment, int row) {
    const uint8_t* m = pc::video::Memory(segment);
    std::string text;
    for (int col = 0; col < 80; ++col) text += static_cast<char>(m[((row - 1) * 80 + col) * 2]);
    return text;
}

// The game's side: asks who we are, shows board page 1 with a greeting over it, waits for one
// key, then tells the terminal to quit.
constexpr const char* kHostScript = R"(#!/bin/sh
printf '\033\377'
dd bs=1 count=2 of=reply.bin 2>/dev/null
printf '\006\033M1\033[3;5HHello from the host'
dd bs=1 count=1 of=key.bin 2>/dev/null
printf '\033Q'
sleep 5
)";

// Types a key once the greeting is on the screen, and keeps the screen as it was then.
struct Player : pc::Device {
    std::string greetingRow, pageRow;
    bool typed = false;
    bool Tick(uint64_t) override {
        if (typed) return false;
        const std::string row = RowAt(term::ScreenSegment, 3);
        if (row.find("Hello from the host") == std::string::npos) return false;
        greetingRow = row;
        pageRow = RowAt(term::ScreenSegment, 10);
        typed = pc::keyboard::PushKey('k', 0x25);
        return true;
    }
};

class ExecLine : public ::testing::TestWithParam<bool> {};

TEST_P(ExecLine, PlaysAgainstAHostProgramEndToEnd) {
    const bool desqview = GetParam();
    rilo_test::ScratchDir dir;
    dir.Write("BOARD.CLR", Page('0') + Page('1'));
    const std::string script = dir.Write("host.sh", kHostScript, true);
    std::string error;
    auto line = host::OpenLine("exec:" + script, error);
    ASSERT_TRUE(line) << error;

    pc::Config config;
    config.serial = term::kFossil ? pc::SerialHardware::Fossil : pc::SerialHardware::Uart;
    config.com[0] = line.get();
    config.desqview = desqview;
    config.mouse = false;
    pc::PowerOn(config);
    Player player;
    pc::AttachDevice(&player);
    pc::dos::SetCommandLine({"RiloComm", "1", "38400"});
    pc::dos::SetEnvironment({"PATH=/usr/bin:/bin"});
    std::string out;
    const int status = RunTerminal(&out);
    pc::DetachDevice(&player);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(dir.Path() + "/reply.bin"),
              "\x06"
              "C");
    EXPECT_EQ(ReadAll(dir.Path() + "/key.bin"), "k");
    EXPECT_THAT(out, HasSubstr("RiloComm uplink established"));
    EXPECT_EQ(term::ScreenSegment, desqview ? 0x9C00 : 0xB800);
    ASSERT_TRUE(player.typed);
    EXPECT_EQ(player.greetingRow.substr(0, 25), "1111Hello from the host11");
    EXPECT_EQ(player.pageRow, std::string(80, '1'));
}

INSTANTIATE_TEST_SUITE_P(Display, ExecLine, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "UnderDesqview" : "Plain"; });

// A line whose far end sends bytes at set times on the PC's clock.
struct TimedLine : pc::SerialLine {
    std::deque<std::pair<uint64_t, uint8_t>> incoming;
    std::string sent;
    void At(uint64_t ms, std::string_view bytes) {
        for (char c : bytes) incoming.push_back({ms * 1000, static_cast<uint8_t>(c)});
    }
    bool Poll() override { return false; }
    bool ByteAvailable() const override { return !incoming.empty() && incoming.front().first <= pc::clock::NowUs(); }
    std::optional<uint8_t> TakeByte() override {
        if (!ByteAvailable()) return std::nullopt;
        const uint8_t b = incoming.front().second;
        incoming.pop_front();
        return b;
    }
    void SendByte(uint8_t b) override { sent += static_cast<char>(b); }
    bool Dcd() const override { return true; }
    uint64_t NextDueUs() const override { return incoming.empty() ? UINT64_MAX : incoming.front().first; }
    std::string Describe() const override { return "timed"; }
};

// The 30-second wait for a follower byte holds over the real back-end as well: the link's
// status polls between the 10 ms pauses must not stretch it.
TEST(TimedHost, FollowerWaitIsThirtySecondsOverTheBackEnd) {
    struct Case {
        uint64_t followerAtMs;
        uint64_t endsBeforeMs;
    };
    for (Case c : {Case{29'900, 31'000}, Case{30'300, 41'000}}) {
        rilo_test::ScratchDir dir;
        dir.Write("BOARD.CLR", Page('0'));
        TimedLine line;
        line.At(0, "\x1b");
        line.At(c.followerAtMs, "Q");
        line.At(40'000, "\x1bQ");
        pc::Config config;
        config.serial = term::kFossil ? pc::SerialHardware::Fossil : pc::SerialHardware::Uart;
        config.com[0] = &line;
        config.virtualClock = true;
        config.mouse = false;
        pc::PowerOn(config);
        pc::dos::SetCommandLine({"RiloComm", "1", "38400"});
        pc::dos::SetEnvironment({});
        const int status = RunTerminal(nullptr);
        EXPECT_EQ(status, 0);
        const uint64_t endedMs = pc::clock::NowUs() / 1000;
        EXPECT_LT(endedMs, c.endsBeforeMs) << "follower at " << c.followerAtMs;
        EXPECT_GE(endedMs, c.endsBeforeMs - 1100) << "follower at " << c.followerAtMs;
    }
}

// A host that sends a megabyte at once: the loop still gets to its keys while the flood goes on,
// so a key typed early in it reaches the host long before the flood ends.
TEST(FloodingHost, AKeyTypedDuringTheFloodReachesTheHostBeforeItEnds) {
    if (!term::kFossil) GTEST_SKIP() << "RiloCommF only: the UART paces what it takes";
    constexpr size_t kFlood = 1 << 20;
    rilo_test::ScratchDir dir;
    dir.Write("BOARD.CLR", Page('0'));
    struct FloodLine : TimedLine {
        size_t leftWhenSent = 0;
        void SendByte(uint8_t b) override {
            TimedLine::SendByte(b);
            leftWhenSent = incoming.size();
        }
    } line;
    std::string flood;
    for (size_t i = 0; i < kFlood; ++i) flood += (i % 80 == 79) ? '\n' : static_cast<char>('a' + i % 26);
    line.At(0, flood);
    line.At(0, "\x1bQ");
    struct Typist : pc::Device {
        const FloodLine* line;
        size_t leftWhenTyped = 0;
        bool Tick(uint64_t) override {
            if (leftWhenTyped || line->incoming.size() > kFlood - 100'000) return false;
            leftWhenTyped = line->incoming.size();
            return pc::keyboard::PushKey('k', 0x25);
        }
    } typist;
    typist.line = &line;
    pc::Config config;
    config.serial = pc::SerialHardware::Fossil;
    config.com[0] = &line;
    config.virtualClock = true;
    config.mouse = false;
    pc::PowerOn(config);
    pc::AttachDevice(&typist);
    pc::dos::SetCommandLine({"RiloCommF", "1", "38400", "HFC-"});
    pc::dos::SetEnvironment({});
    EXPECT_EQ(RunTerminal(nullptr), 0);
    pc::DetachDevice(&typist);
    ASSERT_EQ(line.sent, "k");
    ASSERT_GT(typist.leftWhenTyped, 0u);
    EXPECT_GE(line.leftWhenSent + pc::fossil::kBytesBetweenDryRuns + pc::fossil::kReceiveBufferSize,
              typist.leftWhenTyped)
        << "the key went at the next time the buffer ran dry";
    EXPECT_TRUE(line.incoming.empty());
}

// The program's entry as the host runs it: its command line from argv, its line from the
// settings, and a signal from outside ending it as a break does.
TEST(Entry, SignalsFromOutsideEndTheRunAsABreak) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        rilo_test::ScratchDir dir;
        dir.Write("BOARD.CLR", Page('0'));
        ::setenv("RILO_COM1", "exec:sleep 30", 1);
        ::setenv("RILO_MOUSE", "off", 1);
        struct Raiser : pc::Device {
            int sig;
            uint64_t atUs = 0;
            bool raised = false;
            bool Tick(uint64_t nowUs) override {
                if (atUs == 0) atUs = nowUs + 100'000;
                if (raised || nowUs < atUs) return false;
                raised = true;
                ::raise(sig);
                return true;
            }
        } raiser;
        raiser.sig = sig;
        std::string args[] = {"RiloComm", "1", "9600", "AQ-"};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
        const int status =
            host::RunProgram(term::kFossil ? host::Program::RiloCommF : host::Program::RiloComm, 4, argv, [&] {
                pc::AttachDevice(&raiser);
                term::Main();
            });
        pc::SetIdleWaiter(nullptr);  // it watched this run's lines, which are gone
        EXPECT_EQ(status, 255) << "signal " << sig;
        EXPECT_TRUE(raiser.raised);
        EXPECT_FALSE(term::AutoQuit) << "the options came from argv";
        EXPECT_EQ(term::BaudRate, 9600);
#if RILO_FOSSIL
        EXPECT_FALSE(pc::fossil::Active(0)) << "the break deactivated the port";
#else
        EXPECT_FALSE(serial::uart::PortOpen) << "the break released the port";
        EXPECT_TRUE(pc::pic::Imr() & 0x10) << "IRQ 4 masked again as the port found it";
#endif
        ::unsetenv("RILO_COM1");
        ::unsetenv("RILO_MOUSE");
    }
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
}

// What the FOSSIL driver is left with: the flow setting the options chose, and the port active
// after the run only with FHE.
TEST(FossilDriver, FlowAndPortAsTheOptionsSay) {
    if (!term::kFossil) GTEST_SKIP() << "RiloCommF only";
    struct Case {
        std::vector<std::string> options;
        uint8_t flow;
        bool activeAfter;
    };
    for (const Case& c : {Case{{}, 0x0B, false}, Case{{"FHE"}, 0x0B, true}, Case{{"HFC-"}, 0x09, false},
                          Case{{"HFC-", "FHE"}, 0x09, true}}) {
        rilo_test::ScratchDir dir;
        dir.Write("BOARD.CLR", Page('0'));
        TimedLine line;
        line.At(1, "\x1bQ");
        pc::Config config;
        config.serial = pc::SerialHardware::Fossil;
        config.com[1] = &line;
        config.virtualClock = true;
        pc::PowerOn(config);
        std::vector<std::string> args{"RiloCommF", "2", "57600"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        pc::dos::SetCommandLine(args);
        pc::dos::SetEnvironment({});
        const int status = RunTerminal(nullptr);
        const std::string what = ::testing::PrintToString(c.options);
        EXPECT_EQ(status, 0) << what;
        EXPECT_EQ(pc::fossil::FlowByte(1), c.flow) << what;
        EXPECT_EQ(pc::fossil::Active(1), c.activeAfter) << what;
    }
}

TEST(NoLine, NothingAnswersAtThePort) {
    rilo_test::ScratchDir dir;
    dir.Write("BOARD.CLR", Page('0'));
    pc::Config config;
    config.serial = term::kFossil ? pc::SerialHardware::Fossil : pc::SerialHardware::Uart;
    pc::PowerOn(config);
    pc::dos::SetCommandLine({"RiloComm", "2", "2400"});
    pc::dos::SetEnvironment({});
    std::string out;
    const int status = RunTerminal(&out);
    EXPECT_EQ(status, 0);
    EXPECT_THAT(out, HasSubstr(term::kFossil ? "FOSSIL for COM2 not loaded\r\n" : "Unable to open Comm Port!!\r\n"));
    // The PC saw which port the program wanted, for the host to say what would put a line there.
    EXPECT_EQ(pc::VacantPortsReached(), (std::array<bool, 4>{false, true, false, false}));
}

TEST(NoLine, ABoardFileMissingEverywhereLeavesTheSearchToTell) {
    rilo_test::ScratchDir dir;
    const std::string bin = dir.Make("bin");
    rilo_test::ScriptedLine line;  // RiloCommF asks its driver for the port first: one is there
    pc::Config config;
    config.serial = term::kFossil ? pc::SerialHardware::Fossil : pc::SerialHardware::Uart;
    config.com[0] = &line;
    pc::PowerOn(config);
    pc::dos::SetCommandLine({"RiloComm", "1", "2400"});
    pc::dos::SetEnvironment({"PATH=" + bin + ":/nonexistent"});
    std::string out;
    EXPECT_EQ(RunTerminal(&out), 0);
    EXPECT_THAT(out, HasSubstr("BOARD.CLR not found\r\n"));
    EXPECT_EQ(pc::dos::LastMissedSearch().name, "BOARD.CLR");
    EXPECT_EQ(pc::dos::LastMissedSearch().folders, (std::vector<std::string>{dir.Path(), bin, "/nonexistent"}));
    EXPECT_EQ(pc::VacantPortsReached(), (std::array<bool, 4>{}));
}

}  // namespace
}  // namespace termtest
