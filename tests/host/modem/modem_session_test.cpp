// A player's session with the modem through each back-end, as the terminal drives it: the
// UART's registers or the FOSSIL driver's calls, on the PC's virtual clock, against a server of
// the test's own on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/modem/modem_line.h"
#include "pc/ansi_mode.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/fossil.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/regs.h"
#include "serial/fossil/fossil_link.h"
#include "serial/uart/uart_link.h"
#include "tests/host/lines/loopback.h"

namespace {

using namespace std::string_literals;
using rilo_test::Hex;
using rilo_test::LoopbackServer;

constexpr uint16_t kMsr = 0x3FE;
constexpr uint8_t kMsrRi = 0x40, kMsrDcd = 0x80;
// What our telnet line offers first: WILL and DO BINARY, WILL and DO SUPPRESS-GO-AHEAD.
const std::string kOffers = "\xFF\xFB\x00\xFF\xFD\x00\xFF\xFB\x03\xFF\xFD\x03"s;

enum class BackEnd { Uart, Fossil };

class ModemSession : public ::testing::TestWithParam<BackEnd> {
protected:
    void Start(const std::string& setting) {
        std::string error;
        line_ = host::OpenLine(setting, error);
        ASSERT_TRUE(line_) << error;
        modem_ = dynamic_cast<host::ModemLine*>(line_.get());
        pc::PowerOn({.mouse = false,
                     .serial = Fossil() ? pc::SerialHardware::Fossil : pc::SerialHardware::Uart,
                     .com = {line_.get(), nullptr, nullptr, nullptr},
                     .virtualClock = true});
        if (Fossil()) {
            ASSERT_TRUE(serial::fossil::OpenPort(0));
            serial::fossil::SetBaudRate(0, 38400);
        } else {
            serial::uart::StartLink();
            ASSERT_TRUE(serial::uart::OpenPort(1, 38400));
        }
    }
    void TearDown() override {
        pc::PowerOn({});
        line_.reset();
        pc::ActiveAnsiMode = pc::AnsiMode::Classic;  // a failed case leaves no board mode behind
    }
    bool Fossil() const { return GetParam() == BackEnd::Fossil; }

    void Type(const std::string& text) {
        for (char c : text) Fossil() ? serial::fossil::SendByte(0, c) : serial::uart::SendByte(c);
    }
    // As the terminal's loop does: the link's test, then the keyboard's, which lets the PC run.
    bool Waiting() {
        if (Fossil() ? serial::fossil::ByteWaiting(0) : serial::uart::ByteWaiting()) return true;
        pc::IdlePoint();
        return false;
    }
    uint8_t Read() { return Fossil() ? serial::fossil::ReadByte(0) : serial::uart::ReadByte(); }

    // What the port receives until `text` has come (or 5 s of real time have passed).
    std::string ReadUntil(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::string got;
        while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            if (Waiting()) got += static_cast<char>(Read());
        EXPECT_NE(got.find(text), std::string::npos) << "got " << Hex(got);
        return got;
    }
    // The PC runs for `us` of its own time; what the port received meanwhile.
    std::string RunFor(uint64_t us) {
        const uint64_t until = pc::clock::NowUs() + us;
        std::string got;
        while (pc::clock::NowUs() < until)
            if (Waiting()) got += static_cast<char>(Read());
        return got;
    }
    bool Carrier() {
        if (!Fossil()) return pc::inb(kMsr) & kMsrDcd;
        pc::Regs r;
        r.SetAH(0x03);
        pc::Intr(0x14, r);
        return r.AL() & kMsrDcd;  // the FOSSIL status's DCD is the MSR's bit
    }
    void Dial(LoopbackServer& server) {
        Type("ATDT " + server.Address() + "\r");
        // Accepted first, on the real clock: the connect is then surely through before the PC's
        // virtual clock can run on towards S7.
        ASSERT_TRUE(server.Accept());
        ReadUntil("\r\nCONNECT 38400\r\n");
        EXPECT_EQ(Hex(server.Receive(kOffers.size())), Hex(kOffers));
    }

    std::unique_ptr<pc::SerialLine> line_;
    host::ModemLine* modem_ = nullptr;
};

TEST_P(ModemSession, DialsPassesBytesEscapesAndHangsUp) {
    Start("modem");
    LoopbackServer server;
    EXPECT_FALSE(Carrier());
    Dial(server);
    EXPECT_TRUE(Carrier());
    EXPECT_EQ(modem_->Describe(), "modem: telnet:" + server.Address());

    // Bytes both ways, IAC doubled on the wire and single at the port.
    server.Send(
        "\xFF\xFD\x00\xFF\xFB\x00"
        "ab\xFF\xFF"
        "c"s);
    EXPECT_EQ(Hex(ReadUntil("c")), Hex("ab\xFF"
                                       "c"));
    Type("x\xFFy");
    EXPECT_EQ(Hex(server.Receive(4)), Hex("x\xFF\xFFy"));

    // "+++" without the guard time before it is data.
    Type("+++");
    EXPECT_EQ(RunFor(1'500'000), "");
    EXPECT_EQ(server.Receive(3), "+++");
    // With a second of quiet before and after: command mode, the call kept.
    Type("+++");
    EXPECT_EQ(RunFor(900'000), "");
    EXPECT_EQ(ReadUntil("OK\r\n"), "\r\nOK\r\n");
    EXPECT_EQ(server.Receive(3), "+++");  // a modem passes the escape on, as Hayes ones do
    EXPECT_TRUE(Carrier());
    server.Send("held");
    EXPECT_EQ(RunFor(200'000), "");  // the far end's bytes wait for ATO
    Type("ATO\r");
    EXPECT_EQ(ReadUntil("held"), "ATO\r\r\nCONNECT 38400\r\nheld");

    RunFor(1'100'000);
    Type("+++");
    ReadUntil("OK\r\n");
    Type("ATH\r");
    EXPECT_EQ(ReadUntil("OK\r\n"), "ATH\r\r\nOK\r\n");
    EXPECT_EQ(server.Receive(3), "+++");
    EXPECT_TRUE(server.SeesHangup());
    EXPECT_FALSE(Carrier());
}

TEST_P(ModemSession, TheFarEndClosingIsNoCarrierAndDropsDcd) {
    Start("modem");
    LoopbackServer server;
    Type("ATS12=0\r");  // no guard time: the escape goes at once
    ReadUntil("OK\r\n");
    Dial(server);
    Type("+++");
    EXPECT_EQ(ReadUntil("OK\r\n"), "\r\nOK\r\n");
    Type("ATO\r");
    ReadUntil("CONNECT 38400\r\n");
    EXPECT_EQ(server.Receive(3), "+++");
    server.Send("bye");
    server.Close();
    EXPECT_EQ(ReadUntil("NO CARRIER\r\n"), "bye\r\nNO CARRIER\r\n");
    EXPECT_FALSE(Carrier());
    EXPECT_EQ(modem_->Failure(), "NO CARRIER: telnet:" + server.Address() + ": the far end hung up");
    Type("AT\r");
    EXPECT_EQ(ReadUntil("OK\r\n"), "AT\r\r\nOK\r\n");
}

// A phonebook entry's ansi=bbs: the board mode for that call only, the setting's mode after it.
TEST_P(ModemSession, ABoardsAnsiWordHoldsForItsCallOnly) {
    LoopbackServer server;
    char path[] = "/tmp/rilo-phonebook-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << "harbour telnet:" << server.Address() << " ansi=bbs\n";
    Start(std::string("modem:") + path);
    std::remove(path);
    ASSERT_EQ(pc::ActiveAnsiMode, pc::AnsiMode::Classic);
    Type("ATDT harbour\r");
    ASSERT_TRUE(server.Accept());
    ReadUntil("\r\nCONNECT 38400\r\n");
    EXPECT_EQ(pc::ActiveAnsiMode, pc::AnsiMode::Board);
    server.Close();
    ReadUntil("NO CARRIER\r\n");
    EXPECT_EQ(pc::ActiveAnsiMode, pc::AnsiMode::Classic);
}

TEST_P(ModemSession, ARefusedCallIsNoCarrierWithItsReason) {
    Start("modem");
    int port;
    {
        LoopbackServer gone;  // a port nothing listens on once it is closed
        port = gone.Port();
    }
    Type("ATDT 127.0.0.1:" + std::to_string(port) + "\r");
    ReadUntil("\r\nNO CARRIER\r\n");
    EXPECT_EQ(modem_->Failure(), "NO CARRIER: telnet:127.0.0.1:" + std::to_string(port) + ": Connection refused");
    EXPECT_EQ(modem_->Describe(), "modem: Connection refused");
    // Until a call goes through; the exit note still tells it.
    LoopbackServer server;
    Dial(server);
    RunFor(1'100'000);
    Type("+++");
    ReadUntil("OK\r\n");
    Type("ATH\r");
    ReadUntil("OK\r\n");
    EXPECT_EQ(modem_->Describe(), "modem ready");
    EXPECT_NE(modem_->ExitNotes().back().find("Connection refused"), std::string::npos);
}

TEST_P(ModemSession, AFarEndThatDoesNotAnswerIsNoAnswerAfterS7) {
    Start("modem");
    // A listener whose queue is full lets a connect hang unanswered, as a silent board does.
    uint16_t port = 0;
    const int silent = rilo_test::ListenOnLoopback(0, port);
    ASSERT_GE(silent, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    std::vector<int> queued;
    for (int i = 0; i < 2; ++i) {
        queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        ::connect(queued.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    const std::string address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    Type("ATS7=3\r");
    ReadUntil("OK\r\n");
    const uint64_t dialledUs = pc::clock::NowUs();
    Type("ATDT " + address + "\r");
    EXPECT_EQ(ReadUntil("NO ANSWER\r\n"), "ATDT " + address + "\r\r\nNO ANSWER\r\n");
    EXPECT_NEAR(static_cast<double>(pc::clock::NowUs() - dialledUs), 3e6, 60e3);
    EXPECT_EQ(modem_->Failure(), "NO ANSWER: telnet:" + address + ": no answer in 3 s (S7)");
    for (int fd : queued) ::close(fd);
    ::close(silent);
}

TEST_P(ModemSession, DtrDropHangsUpUnderAmpD2AndNotUnderAmpD0) {
    if (Fossil()) GTEST_SKIP() << "the FOSSIL back-end never lowers DTR";
    Start("modem");
    LoopbackServer server;
    Type("AT&D0\r");
    ReadUntil("OK\r\n");
    Dial(server);
    pc::outb(0x3FC, 0x0A);  // RTS and OUT2, DTR low
    EXPECT_EQ(RunFor(100'000), "");
    EXPECT_TRUE(Carrier());
    pc::outb(0x3FC, 0x0B);
    RunFor(1'100'000);
    Type("+++");
    ReadUntil("OK\r\n");
    Type("AT&D2O\r");
    ReadUntil("CONNECT 38400\r\n");
    pc::outb(0x3FC, 0x0A);
    EXPECT_EQ(ReadUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(Carrier());
    EXPECT_EQ(server.Receive(3), "+++");
    EXPECT_TRUE(server.SeesHangup());
}

TEST_P(ModemSession, AtzWithACallHeldHangsItUp) {
    Start("modem");
    LoopbackServer server;
    Type("ATS12=0\r");
    ReadUntil("OK\r\n");
    Dial(server);
    Type("+++");
    ReadUntil("OK\r\n");
    Type("ATZ\r");
    EXPECT_EQ(ReadUntil("OK\r\n"), "ATZ\r\r\nOK\r\n");
    EXPECT_EQ(server.Receive(3), "+++");
    EXPECT_TRUE(server.SeesHangup());
    EXPECT_FALSE(Carrier());
    Type("ATO\r");
    EXPECT_EQ(ReadUntil("NO CARRIER\r\n"), "ATO\r\r\nNO CARRIER\r\n");
}

TEST_P(ModemSession, AmpD3DtrDropHangsUpAndPutsTheFactorySettingsBack) {
    if (Fossil()) GTEST_SKIP() << "the FOSSIL back-end never lowers DTR";
    Start("modem");
    LoopbackServer server;
    Type("AT&D3S7=9\r");
    ReadUntil("OK\r\n");
    Dial(server);
    pc::outb(0x3FC, 0x0A);  // DTR low
    EXPECT_EQ(ReadUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    EXPECT_TRUE(server.SeesHangup());
    pc::outb(0x3FC, 0x0B);
    Type("ATS7?&D?\r");  // &D? is no command: the line ends in ERROR after S7's value
    EXPECT_EQ(ReadUntil("ERROR\r\n"), "ATS7?&D?\r\r\n050\r\n\r\nERROR\r\n");
}

// What follows ATD names the line: telnet: offers its options first, tcp: is raw.
TEST_P(ModemSession, TheTelnetAndTcpPrefixesPickTheLine) {
    struct Case {
        const char* prefix;
        bool telnet;
    } cases[] = {{"telnet:", true}, {"tcp:", false}, {"TCP:", false}, {"", true}};
    Start("modem");
    Type("ATS12=0\r");
    ReadUntil("OK\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        LoopbackServer server;
        Type(std::string("ATD") + c.prefix + server.Address() + "\r");
        ASSERT_TRUE(server.Accept());
        ReadUntil("CONNECT 38400\r\n");
        Type("x");
        const std::string want = (c.telnet ? kOffers : "") + "x";
        EXPECT_EQ(Hex(server.Receive(want.size())), Hex(want));
        Type("+++");
        ReadUntil("OK\r\n");
        Type("ATH\r");
        ReadUntil("OK\r\n");
    }
}

// RiloCommF at 57600: the FOSSIL call asks 600 for it, the port is kept at 57600, and the modem
// tells the rate the line really runs at.
TEST_P(ModemSession, ConnectTellsTheRateALockedPortRunsAt) {
    if (!Fossil()) GTEST_SKIP() << "a FOSSIL port's lock";
    Start("modem");
    pc::fossil::LockRate(0, 57600);
    serial::fossil::SetBaudRate(0, 57600);
    LoopbackServer server;
    Type("ATDT " + server.Address() + "\r");
    ASSERT_TRUE(server.Accept());
    ReadUntil("\r\nCONNECT 57600\r\n");
}

// Connects to the modem's listening port as a caller would.
int Call(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

std::string ReceiveFrom(int fd, size_t count) {
    std::string got;
    char buf[256];
    while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) break;
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - got.size()));
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

TEST_P(ModemSession, AnswersACallerThatRingsAndTurnsASecondOneAway) {
    Start("modem:listen=0");
    ASSERT_GT(modem_->ListenPort(), 0);
    EXPECT_EQ(modem_->Describe(), "modem ready on 127.0.0.1:" + std::to_string(modem_->ListenPort()));
    const int caller = Call(modem_->ListenPort());
    ReadUntil("\r\nRING\r\n");
    if (!Fossil()) {
        EXPECT_TRUE(pc::inb(kMsr) & kMsrRi);
    }
    const uint64_t firstRing = pc::clock::NowUs();
    EXPECT_EQ(ReadUntil("\r\nRING\r\n"), "\r\nRING\r\n");
    EXPECT_NEAR(static_cast<double>(pc::clock::NowUs() - firstRing), 2e6, 60e3);  // every 2 s
    Type("ATS1?\r");
    EXPECT_EQ(ReadUntil("OK\r\n"), "ATS1?\r\r\n002\r\n\r\nOK\r\n");
    Type("ATA\r");
    ReadUntil("\r\nCONNECT 38400\r\n");
    EXPECT_TRUE(Carrier());
    (void)!::write(caller, "hi\xFF", 3);  // a caller's bytes are raw
    EXPECT_EQ(Hex(ReadUntil("hi\xFF")), Hex("hi\xFF"));
    Type("yo");
    EXPECT_EQ(ReceiveFrom(caller, 2), "yo");

    const int second = Call(modem_->ListenPort());
    RunFor(100'000);
    EXPECT_EQ(ReceiveFrom(second, 100), "BUSY\r\n");  // and then the end: nothing more
    ::close(second);
    ::close(caller);
    ReadUntil("NO CARRIER\r\n");
}

TEST_P(ModemSession, DiallingOutWhileACallerRingsTurnsTheCallerAway) {
    Start("modem:listen=0");
    const int caller = Call(modem_->ListenPort());
    ReadUntil("\r\nRING\r\n");
    LoopbackServer server;
    Dial(server);
    pollfd p{caller, POLLIN, 0};
    char c;
    EXPECT_TRUE(::poll(&p, 1, 30'000) == 1 && ::read(caller, &c, 1) == 0) << "the caller was not hung up";
    EXPECT_EQ(modem_->Describe(), "modem: telnet:" + server.Address());
    EXPECT_FALSE(modem_->Ri());
    ::close(caller);
}

TEST_P(ModemSession, S0AnswersAfterSoManyRings) {
    Start("modem:listen=127.0.0.1:0");
    Type("ATS0=2\r");
    ReadUntil("OK\r\n");
    const int caller = Call(modem_->ListenPort());
    EXPECT_EQ(ReadUntil("CONNECT 38400\r\n"), "\r\nRING\r\n\r\nRING\r\n\r\nCONNECT 38400\r\n");
    Type("ok");
    EXPECT_EQ(ReceiveFrom(caller, 2), "ok");
    ::close(caller);
}

// Under load: every caller beyond the ringing one hears BUSY at once, and the ringing one
// leaving (after sending bytes nobody read) stops the ringing, so the next caller rings.
TEST(ModemAnswer, ManyCallersAtOnceHearBusyAndALeavingCallerStopsTheRinging) {
    std::string error;
    auto line = host::OpenLine("modem:listen=0", error);
    ASSERT_TRUE(line) << error;
    auto& modem = dynamic_cast<host::ModemLine&>(*line);
    modem.SetModemControl(true, true);
    std::string said;
    // Polls as the PC does until `done`, 60 s at most (generous: the machine may be loaded).
    auto pollUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            pc::clock::Refresh();
            modem.Poll();
            while (auto b = modem.TakeByte()) said += static_cast<char>(*b);
            usleep(1000);
        }
        return done();
    };
    const int ringing = Call(modem.ListenPort());
    ASSERT_TRUE(pollUntil([&] { return said.find("RING") != std::string::npos; }));
    EXPECT_TRUE(modem.Ri());

    constexpr int kCallers = 99;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(modem.ListenPort()));
    std::vector<int> callers;
    std::vector<std::string> heard(kCallers);
    std::vector<bool> ended(kCallers);
    for (int i = 0; i < kCallers; ++i) {
        callers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        ::connect(callers.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    EXPECT_TRUE(pollUntil([&] {
        int done = 0;
        for (int i = 0; i < kCallers; ++i) {
            char buf[64];
            for (ssize_t n; !ended[i] && (n = ::read(callers[i], buf, sizeof buf)) != -1;) {
                if (n == 0)
                    ended[i] = true;
                else
                    heard[i].append(buf, static_cast<size_t>(n));
            }
            done += ended[i];
        }
        return done == kCallers;
    }));
    for (int i = 0; i < kCallers; ++i) {
        EXPECT_EQ(heard[i], "BUSY\r\n") << "caller " << i;
        ::close(callers[i]);
    }

    (void)!::write(ringing, "hello?", 6);
    ::close(ringing);
    EXPECT_TRUE(pollUntil([&] { return modem.Describe().starts_with("modem ready on"); }));
    EXPECT_FALSE(modem.Ri());
    said.clear();
    for (char c : std::string("ATS1?\r")) modem.SendByte(static_cast<uint8_t>(c));
    EXPECT_TRUE(pollUntil([&] { return said.find("OK\r\n") != std::string::npos; }));
    EXPECT_EQ(said, "ATS1?\r\r\n000\r\n\r\nOK\r\n");
    said.clear();
    const int next = Call(modem.ListenPort());
    EXPECT_TRUE(pollUntil([&] { return said.find("RING") != std::string::npos; })) << Hex(said);
    ::close(next);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ModemSession, ::testing::Values(BackEnd::Uart, BackEnd::Fossil),
                         [](const auto& info) { return info.param == BackEnd::Uart ? "Uart" : "Fossil"; });

}  // namespace

namespace {

// A name is looked up off the PC's thread, and each of its addresses is tried in turn: here the
// name's first address refuses and its second answers, as localhost's ::1 and 127.0.0.1 may.
int refusingPort = 0, answeringPort = 0;
int TwoAddresses(const char* host, const char*, const addrinfo* hints, addrinfo** found) {
    if (std::string(host) != "board.test") return EAI_NONAME;
    addrinfo numeric = *hints;
    numeric.ai_flags |= AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo *first = nullptr, *second = nullptr;
    if (getaddrinfo("127.0.0.1", std::to_string(refusingPort).c_str(), &numeric, &first) != 0) return EAI_FAIL;
    if (getaddrinfo("127.0.0.1", std::to_string(answeringPort).c_str(), &numeric, &second) != 0) return EAI_FAIL;
    first->ai_next = second;  // freeaddrinfo frees the chain node by node
    *found = first;
    return 0;
}

TEST(ModemDial, ANameIsLookedUpWithoutHoldingThePortAndItsAddressesTried) {
    LoopbackServer server;
    answeringPort = server.Port();
    {
        LoopbackServer gone;  // a port nothing listens on once it is closed
        refusingPort = gone.Port();
    }
    host::modem::SetResolver(TwoAddresses);
    host::ModemLine modem({}, -1, "", "ANSI");
    modem.SetModemControl(true, true);
    for (char c : std::string("ATDT board.test:23\r")) modem.SendByte(static_cast<uint8_t>(c));
    // Generous: a loaded machine may take its time over the thread and the connects.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!modem.Dcd() && modem.Failure().empty() && std::chrono::steady_clock::now() < deadline) {
        pc::clock::Refresh();
        modem.Poll();
        usleep(1000);
    }
    host::modem::SetResolver(nullptr);
    EXPECT_TRUE(modem.Dcd()) << modem.Describe() << " " << modem.Failure();
    EXPECT_TRUE(server.Accept());
}

}  // namespace

namespace {

TEST(ModemLines, CtsFollowsRtsDsrIsOnAndAmpC0KeepsDcdOn) {
    host::ModemLine modem({}, -1, "", "ANSI");
    modem.SetModemControl(true, false);
    EXPECT_FALSE(modem.Cts());
    modem.SetModemControl(true, true);
    EXPECT_TRUE(modem.Cts());
    EXPECT_TRUE(modem.Dsr());
    EXPECT_FALSE(modem.Dcd());  // &C1: no call, no carrier
    EXPECT_FALSE(modem.Ri());
    for (char c : std::string("AT&C0\r")) modem.SendByte(static_cast<uint8_t>(c));
    EXPECT_TRUE(modem.Dcd());
    for (char c : std::string("AT&C1\r")) modem.SendByte(static_cast<uint8_t>(c));
    EXPECT_FALSE(modem.Dcd());
}

}  // namespace
