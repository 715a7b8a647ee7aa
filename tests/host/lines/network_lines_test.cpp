// TCP and telnet lines against servers of the test's own on 127.0.0.1, on their own and under
// both back-ends as the terminals use them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>

#include "host/run/line_set.h"
#include "loopback.h"
#include "pc/cpu.h"
#include "pc/machine.h"
#include "serial/fossil/fossil_link.h"
#include "serial/uart/uart_link.h"

namespace {

using rilo_test::AllByteValues;
using rilo_test::LoopbackServer;
using rilo_test::Open;
using rilo_test::TakeBytes;

const std::string kIac = "\xFF";
const std::string kWill = "\xFB", kWont = "\xFC", kDo = "\xFD", kDont = "\xFE";
const std::string kBinary = std::string(1, '\0'), kSga = "\x03";

TEST(TcpLine, EveryByteValueCrossesBothWays) {
    LoopbackServer server;
    auto line = Open("tcp:" + server.Address());
    ASSERT_TRUE(line);
    ASSERT_TRUE(server.Accept());
    EXPECT_TRUE(line->Dcd());
    const std::string all = AllByteValues();
    server.Send(all);
    EXPECT_EQ(TakeBytes(*line, all.size()), all);
    for (char c : all) line->SendByte(static_cast<uint8_t>(c));
    EXPECT_EQ(server.Receive(all.size()), all);
}

TEST(TcpLine, FarEndClosingDropsCarrierAfterTheLastBytes) {
    LoopbackServer server;
    auto line = Open("tcp:" + server.Address());
    ASSERT_TRUE(line && server.Accept());
    server.Send("bye");
    server.Close();
    // Writing into the closed connection gets a reset, then EPIPE: a hang-up, never SIGPIPE.
    for (int i = 0; i < 3; ++i) {
        line->SendByte('x');
        usleep(20'000);
    }
    EXPECT_TRUE(rilo_test::PollUntil(*line, [&] { return !line->Dcd(); }));
    EXPECT_EQ(TakeBytes(*line, 3), "bye");
    line->SendByte('x');  // into a line with no carrier: nothing happens
}

TEST(TcpLine, DroppingDtrHangsUp) {
    LoopbackServer server;
    auto line = Open("tcp:" + server.Address());
    ASSERT_TRUE(line && server.Accept());
    line->SetModemControl(true, true);
    line->SetModemControl(false, true);
    EXPECT_FALSE(line->Dcd());
    EXPECT_TRUE(server.SeesHangup());
}

// A far end that reads nothing never blocks the PC: the line holds what it can, then says it
// takes no more (the port holds its sends) until the far end reads again. Each line kind, and a
// telnet line's own replies to a storm of negotiations, which it cannot hold back.
TEST(TcpLine, AFarEndThatDoesNotReadHoldsTheSendsWithoutBlocking) {
    for (const char* kind : {"tcp:", "telnet:"}) {
        SCOPED_TRACE(kind);
        rilo_test::LoopbackServer server;
        auto line = rilo_test::Open(kind + server.Address());
        ASSERT_TRUE(line && server.Accept());
        // No call may wait on the far end; the slowest is timed.
        auto slowest = std::chrono::steady_clock::duration{};
        const auto timed = [&slowest](const auto& call) {
            const auto start = std::chrono::steady_clock::now();
            call();
            slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
        };
        size_t sent = 0;
        while (line->SendReady() && sent < (64u << 20)) {
            timed([&] { line->SendByte(static_cast<uint8_t>('a' + sent % 26)); });
            ++sent;
            if (sent % 4096 == 0) timed([&] { line->Poll(); });
        }
        EXPECT_FALSE(line->SendReady()) << sent << " bytes taken";
        std::string storm;
        for (int i = 0; i < 20'000; ++i) storm += "\xff\xfd\x63";  // DO an option we refuse, each answered
        server.Send(storm);
        for (int i = 0; i < 50; ++i) timed([&] { line->Poll(); }), usleep(1000);
        EXPECT_LT(slowest, std::chrono::milliseconds(200)) << "a call waited on the far end";
        // The far end reads again: the line takes the port's bytes once more.
        while (!line->SendReady()) {
            char buf[65536];
            (void)!::read(server.PeerFd(), buf, sizeof buf);
            line->Poll();
        }
        EXPECT_TRUE(line->Dcd());
    }
}

TEST(Lines, UnreachableLinesLeaveNothingAndSayWhy) {
    LoopbackServer busy;  // a port a modem cannot listen on
    int freePort;
    {
        LoopbackServer closed;
        freePort = closed.Port();
    }
    struct Case {
        std::string setting, reason;
    } cases[] = {
        {"tcp:127.0.0.1:" + std::to_string(freePort), "Connection refused"},
        {"telnet:127.0.0.1:" + std::to_string(freePort), "Connection refused"},
        {"tcp:127.0.0.1", "HOST:PORT"},
        {"/dev/rilo-no-such-device", "No such file"},
        {"serial:/dev/null", "not a serial device"},
        {"fax:5551212", "is not a line"},
        {"/run/modem", "'/run/modem' is not a line (use "},
        {"/run/modem", "; 'serial:/run/modem' names a serial device there"},
        {"modem:listen=abc", "modem:listen=abc: expected listen=PORT or listen=ADDR:PORT"},
        {"modem:book,listen=" + std::to_string(busy.Port()), "Address already in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::string error;
        EXPECT_EQ(host::OpenLine(c.setting, error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Through the settings: each failure is kept for its port.
    host::Settings settings;
    for (int i = 0; i < 4; ++i) settings.com[i] = cases[i].setting;
    host::LineSet set = host::OpenLines(settings);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(set.lines[i], nullptr);
        EXPECT_NE(set.failures[i].find(cases[i].reason), std::string::npos) << set.failures[i];
    }
    // Unset: nothing behind the port and nothing to tell about it; no /dev/ttyS* is tried.
    host::LineSet unset = host::OpenLines(host::Settings{});
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(unset.lines[i], nullptr);
        EXPECT_EQ(unset.failures[i], "");
    }
}

TEST(Settings, TerminalTypeIsTakenOnlyWhenItCanBeTold) {
    struct Case {
        const char* value;  // null: unset
        std::string type;
        bool refused;
    } cases[] = {
        {nullptr, "ANSI", false},
        {"", "ANSI", false},
        {"xterm-256color", "xterm-256color", false},
        {"VT100", "VT100", false},
        {"ansi\x1b]0;owned\x07", "ANSI", true},
        {"ANSI\xFF", "ANSI", true},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890123456789", false},
        {"01234567890123456789012345678901234567890", "ANSI", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) {
            ::setenv("RILO_TTYPE", c.value, 1);
        } else {
            ::unsetenv("RILO_TTYPE");
        }
        const host::Settings s = host::ReadSettings();
        EXPECT_EQ(s.terminalType, c.type);
        ASSERT_EQ(s.refused.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(s.refused[0].find('\x1b'), std::string::npos);  // the bad value is not repeated
        }
    }
    ::unsetenv("RILO_TTYPE");
}

// A telnet server that agrees to binary both ways, as a BBS does.
struct TelnetServer : LoopbackServer {
    void Negotiate() {
        const std::string offer =
            kIac + kWill + kBinary + kIac + kDo + kBinary + kIac + kWill + kSga + kIac + kDo + kSga;
        EXPECT_EQ(rilo_test::Hex(Receive(offer.size())), rilo_test::Hex(offer));
        Send(kIac + kDo + kBinary + kIac + kWill + kBinary + kIac + kDo + kSga + kIac + kWill + kSga);
    }
};

TEST(TelnetLine, BinaryBothWaysWithIacDoubledAndNegotiationInTheStream) {
    TelnetServer server;
    auto line = Open("telnet:" + server.Address());
    ASSERT_TRUE(line && server.Accept());
    server.Negotiate();
    // Data with a doubled IAC, a NOP, and a request for an option we refuse, all in one stream.
    server.Send("a" + kIac + kIac + "b" + kIac + "\xF1" + "\r" + std::string(1, '\0') + kIac + kDo + "\x27" + "c");
    EXPECT_EQ(rilo_test::Hex(TakeBytes(*line, 6)), rilo_test::Hex("a\xFF"
                                                                  "b\r" +
                                                                  std::string(1, '\0') + "c"));
    EXPECT_EQ(rilo_test::Hex(server.Receive(3)), rilo_test::Hex(kIac + kWont + "\x27"));
    const std::string all = AllByteValues();
    server.Send([&] {
        std::string doubled;
        for (char c : all) doubled += c == '\xFF' ? kIac + kIac : std::string(1, c);
        return doubled;
    }());
    EXPECT_EQ(TakeBytes(*line, all.size()), all);
    for (char c : all) line->SendByte(static_cast<uint8_t>(c));
    std::string want;
    for (char c : all) want += c == '\xFF' ? kIac + kIac : std::string(1, c);
    EXPECT_EQ(rilo_test::Hex(server.Receive(want.size())), rilo_test::Hex(want));
}

// A BBS server's opening moves, each answered on a line of its own: every byte of the reply is
// checked, up to the answer to a last unknown DO that marks its end, and the data sent after
// the moves must reach the port whole.
TEST(TelnetLine, AnswersABbsServersNegotiationByteForByte) {
    const std::string kSb = "\xFA", kSe = "\xF0", kEcho = "\x01", kTtype = "\x18", kNaws = "\x1F";
    const std::string size = kIac + kSb + kNaws + std::string("\0\x50\0\x19", 4) + kIac + kSe;
    const std::string send = kIac + kSb + kTtype + "\x01" + kIac + kSe;
    const std::string is = kIac + kSb + kTtype + std::string(1, '\0') + "ANSI" + kIac + kSe;
    const std::string oversized = kIac + kSb + "\x99" + std::string(20000, 'x') + kIac + kSe;
    struct Case {
        const char* what;
        std::string moves, reply;
    } cases[] = {
        {"WILL ECHO: the server echoes", kIac + kWill + kEcho, kIac + kDo + kEcho},
        {"DO ECHO: never a local echo", kIac + kDo + kEcho, kIac + kWont + kEcho},
        {"WILL SGA answers our DO", kIac + kWill + kSga, ""},
        {"DO NAWS, twice: the size each time", kIac + kDo + kNaws + kIac + kDo + kNaws,
         kIac + kWill + kNaws + size + size},
        {"DO TTYPE and two SENDs", kIac + kDo + kTtype + send + send, kIac + kWill + kTtype + is + is},
        {"unknown options refused", kIac + kDo + "\x27" + kIac + kWill + "\x25",
         kIac + kWont + "\x27" + kIac + kDont + "\x25"},
        {"an oversized subnegotiation", oversized, ""},
    };
    const std::string marker = kIac + kDo + "\x63", markerReply = kIac + kWont + "\x63";
    const std::string data = "Login:" + kIac + kIac + "\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TelnetServer server;
        auto line = Open("telnet:" + server.Address());
        ASSERT_TRUE(line && server.Accept());
        server.Negotiate();
        server.Send(c.moves + marker + data);
        EXPECT_EQ(rilo_test::Hex(TakeBytes(*line, 9)), rilo_test::Hex("Login:\xFF\r\n"));
        const std::string want = c.reply + markerReply;
        EXPECT_EQ(rilo_test::Hex(server.Receive(want.size())), rilo_test::Hex(want));
    }
}

// telnetd sends IAC DM as urgent data at an interrupt: the DM must stay in line, or the IAC
// before it takes the next data byte for a command and a stray glyph shows.
TEST(TelnetLine, UrgentDataStaysInLine) {
    TelnetServer server;
    auto line = Open("telnet:" + server.Address());
    ASSERT_TRUE(line && server.Accept());
    server.Negotiate();
    server.Send("a");
    ASSERT_EQ(TakeBytes(*line, 1), "a");
    const std::string dataMark = kIac + "\xF2";
    ASSERT_EQ(::send(server.PeerFd(), dataMark.data(), dataMark.size(), MSG_OOB), 2);
    server.Send("bc");
    EXPECT_EQ(rilo_test::Hex(TakeBytes(*line, 2)), rilo_test::Hex("bc"));
}

// The PC's real clock under the program: waits in the idle point until `done` or 5 s.
bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pc::IdlePoint();
    }
    return true;
}

TEST(LinesUnderThePc, UartBackEndOverTcp) {
    LoopbackServer server;
    auto line = Open("tcp:" + server.Address());
    ASSERT_TRUE(line && server.Accept());
    pc::PowerOn({.com = {line.get(), nullptr, nullptr, nullptr}});
    serial::uart::StartLink();
    ASSERT_TRUE(serial::uart::OpenPort(1, 57600));
    server.Send("hello\xFF");
    std::string got;
    EXPECT_TRUE(RunUntil([&] {
        while (serial::uart::ByteWaiting()) got += static_cast<char>(serial::uart::ReadByte());
        return got.size() >= 6;
    }));
    EXPECT_EQ(got, "hello\xFF");
    for (char c : std::string("key\xFF")) serial::uart::SendByte(static_cast<uint8_t>(c));
    EXPECT_EQ(server.Receive(4), "key\xFF");
    serial::uart::ClosePort();  // MCR back to 0: DTR drops and the line hangs up
    EXPECT_TRUE(server.SeesHangup());
}

TEST(LinesUnderThePc, FossilBackEndOverTelnet) {
    TelnetServer server;
    auto line = Open("telnet:" + server.Address());
    ASSERT_TRUE(line && server.Accept());
    server.Negotiate();
    pc::PowerOn({.serial = pc::SerialHardware::Fossil, .com = {nullptr, line.get(), nullptr, nullptr}});
    ASSERT_TRUE(serial::fossil::OpenPort(1));
    serial::fossil::SetHardwareFlow(1, true);
    serial::fossil::SetBaudRate(1, 38400);
    server.Send("BBS" + kIac + kIac);
    std::string got;
    EXPECT_TRUE(RunUntil([&] {
        while (serial::fossil::ByteWaiting(1)) got += static_cast<char>(serial::fossil::ReadByte(1));
        return got.size() >= 4;
    }));
    EXPECT_EQ(got, "BBS\xFF");
    serial::fossil::SendByte(1, 0xFF);
    serial::fossil::SendByte(1, 'y');
    EXPECT_EQ(rilo_test::Hex(server.Receive(3)), rilo_test::Hex(kIac + kIac + "y"));
    serial::fossil::ClosePort(1);
}

}  // namespace
