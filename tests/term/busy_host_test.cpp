// Both terminals whole, as the host runs them, against hosts that flood, stall or never stop
// talking: Alt-X still leaves, and nothing the host sends is lost while the program is busy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/run/line_set.h"
#include "host/run/run.h"
#include "host/view/key_queue.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/dos_env.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/program.h"
#include "pc/video.h"
#include "term/term.h"
#include "tests/support/loopback_listen.h"
#include "tests/support/scratch_dir.h"

namespace termtest {
namespace {

using Clock = std::chrono::steady_clock;
constexpr uint8_t kIac = 0xFF, kDo = 0xFD, kSb = 0xFA;

std::string Page(char fill) {
    std::string page;
    for (int i = 0; i < 2000; ++i) page += std::string{fill, '\x1e'};
    return page;
}

// A host on 127.0.0.1 for one caller, who is given `behave` on a thread of its own until the
// caller goes, the test ends, or 20 s have passed (so a terminal that never leaves fails the test
// rather than hangs it).
class HostileHost {
public:
    using Behaviour = std::function<void(int fd, const std::atomic<bool>& stop)>;
    explicit HostileHost(Behaviour behave) {
        listen_ = rilo_test::ListenOnLoopback(1, port_);
        thread_ = std::thread([this, behave = std::move(behave)] {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20'000) != 1) return;
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            connected_ = true;
            std::atomic<bool> over{false};
            std::thread timer([this, &over] {
                const auto until = Clock::now() + std::chrono::seconds(20);
                while (!stop_ && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                over = true;
            });
            behave(fd, over);
            over = true;
            timer.join();
            ::close(fd);
        });
    }
    ~HostileHost() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    bool Connected() const { return connected_; }

private:
    int listen_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false}, connected_{false};
    std::thread thread_;
};

// Writes `bytes` over and over while the caller is there; never reads.
HostileHost::Behaviour Repeating(std::string bytes) {
    return [bytes = std::move(bytes)](int fd, const std::atomic<bool>& stop) {
        std::string burst;
        while (burst.size() < 16 * 1024) burst += bytes;
        while (!stop) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 10) != 1) continue;
            if (::send(fd, burst.data(), burst.size(), MSG_NOSIGNAL) < 0) return;
        }
    };
}
// Writes `start` once, then `bytes` over and over.
HostileHost::Behaviour StartingWith(std::string start, std::string bytes) {
    return [start = std::move(start), rest = Repeating(std::move(bytes))](int fd, const std::atomic<bool>& stop) {
        (void)::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        rest(fd, stop);
    };
}
// Says hello, then never reads nor writes again.
void NeverReads(int fd, const std::atomic<bool>& stop) {
    (void)::send(fd, "hello\r\n", 7, MSG_NOSIGNAL);
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::string NegotiationStorm() {
    std::string s;
    for (int option = 100; option < 200; ++option) s += {char(kIac), char(kDo), char(option)};
    return s;
}

// The player: dials first where the line is our modem, waits until the host is under way, pastes
// `pasteKeys` keys, then types Alt-X and notes when.
struct Player : pc::Device {
    std::string dial;
    std::function<bool()> hostUnderWay;
    size_t pasteKeys = 0;
    host::KeyQueue keys;
    Clock::time_point underWayAt{}, altXAt{};
    int step = 0;
    Clock::time_point loopAt{};
    bool Tick(uint64_t) override {
        host::FeedBiosKeyboard(keys);
        if (!pc::LoopStarted()) return false;
        // A host that never got under way, or a terminal deaf to Alt-X, fails the test, ended
        // as by Ctrl-C, rather than hang it.
        if (loopAt == Clock::time_point{}) loopAt = Clock::now();
        if (step < 5 && Clock::now() > loopAt + std::chrono::seconds(20)) {
            pc::RaiseBreak();
            step += 10;
        }
        if (step == 0) {
            for (char c : dial) keys.Add({static_cast<uint8_t>(c), 0});
            step = 1;
        }
        if (step == 1 && (!hostUnderWay || hostUnderWay())) {
            underWayAt = Clock::now();
            step = 2;
        }
        if (step == 2 && Clock::now() > underWayAt + std::chrono::milliseconds(300)) {
            for (size_t i = 0; i < pasteKeys; ++i) keys.Add({static_cast<uint8_t>('a' + i % 26), 0x1E});
            step = 3;
        }
        if (step == 3 && Clock::now() > underWayAt + std::chrono::milliseconds(500)) {
            keys.Add(host::kAltXKey);
            altXAt = Clock::now();
            step = 4;
        }
        if (step == 4 && Clock::now() > altXAt + std::chrono::seconds(10)) {
            pc::RaiseBreak();
            step = 5;
        }
        return false;
    }
};

struct Case {
    const char* name;
    std::string line;  // RILO_COM1, with HOST standing for the hostile host's address
    HostileHost::Behaviour behave;  // for a line that reaches it
    size_t pasteKeys = 0;
};

std::string WithHost(std::string setting, const std::string& address) {
    const size_t at = setting.find("HOST");
    if (at != std::string::npos) setting.replace(at, 4, address);
    return setting;
}

// One case per way a host can keep the terminal from its keys; each ends at Alt-X in well under
// the limit here (the bench times them), where each used to take from seconds to for ever.
TEST(AltX, LeavesWhateverTheHostDoes) {
    const std::string endlessSb = {char(kIac), char(kSb), char(24)};
    const std::vector<Case> cases = {
        {"telnet negotiation storm", "telnet:HOST", Repeating(NegotiationStorm())},
        {"modem call into a negotiation storm", "modem", Repeating(NegotiationStorm())},
        {"telnet subnegotiation that never ends", "telnet:HOST", StartingWith(endlessSb, "x")},
        {"modem call into a subnegotiation that never ends", "modem", StartingWith(endlessSb, "x")},
        {"tcp host that never reads a paste", "tcp:HOST", NeverReads, 100'000},
        {"telnet host that never reads a paste", "telnet:HOST", NeverReads, 100'000},
        {"exec host that never reads a paste", "exec:printf 'hello'; exec sleep 30", {}, 100'000},
        {"tcp host storming ESC FFh", "tcp:HOST", Repeating("\x1b\xff")},
        {"exec host: a lone ESC", "exec:printf '\\033'; exec sleep 30", {}},
        {"exec host: a flood of bells", "exec:while :; do printf '\\a\\a\\a\\a\\a\\a\\a\\a'; done", {}},
        {"exec host: XOFF, then a hang-up, then a paste", "exec:printf 'x\\023'; sleep 0.2", {}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rilo_test::ScratchDir dir;
        dir.Write("BOARD.CLR", Page('0'));
        std::unique_ptr<HostileHost> server;
        if (c.behave) server = std::make_unique<HostileHost>(c.behave);
        const std::string address = server ? server->Address() : "";
        ::setenv("RILO_COM1", WithHost(c.line, address).c_str(), 1);
        ::setenv("RILO_MOUSE", "off", 1);
        Player player;
        if (c.line == "modem") player.dial = "ATDT" + address + "\r";
        if (server) player.hostUnderWay = [&server] { return server->Connected(); };
        player.pasteKeys = c.pasteKeys;
        std::string args[] = {"RiloComm", "1", "57600"};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
        const int status =
            host::RunProgram(term::kFossil ? host::Program::RiloCommF : host::Program::RiloComm, 3, argv, [&] {
                pc::AttachDevice(&player);
                term::Main();
            });
        const auto ended = Clock::now();
        pc::SetIdleWaiter(nullptr);
        ::unsetenv("RILO_COM1");
        ::unsetenv("RILO_MOUSE");
        EXPECT_EQ(status, 0);
        ASSERT_TRUE(player.step == 4 || player.step == 5) << "the host never got under way: step " << player.step;
        EXPECT_LT(ended - player.altXAt, std::chrono::seconds(3));
    }
}

// A line that sends everything at once and, as a modem with hardware flow control, holds what it
// has while RTS is down; its CTS follows RTS, as our modem's does.
struct BurstLine : pc::SerialLine {
    std::string bytes;
    size_t at = 0;
    bool rts = true;
    bool Poll() override { return false; }
    bool ByteAvailable() const override { return rts && at < bytes.size(); }
    std::optional<uint8_t> TakeByte() override {
        if (!ByteAvailable()) return std::nullopt;
        return static_cast<uint8_t>(bytes[at++]);
    }
    void SendByte(uint8_t) override {}
    void SetModemControl(bool, bool rtsUp) override { rts = rtsUp; }
    bool Cts() const override { return rts; }
    bool Dcd() const override { return true; }
    std::string Describe() const override { return "burst"; }
};

std::string RowText(int row) {
    const uint8_t* m = pc::video::Memory(term::ScreenSegment);
    std::string text;
    for (int col = 0; col < 80; ++col) text += static_cast<char>(m[((row - 1) * 80 + col) * 2]);
    return text;
}

// 200 lines, each with a bell, in one burst at 57600: each bell's pause lets far more arrive than
// the receive buffer holds, and every line still reaches the screen, in order. Halfway, the host
// asks who we are: the answer goes out while the far end is held.
TEST(BellBurst, EveryLineReachesTheScreenInOrder) {
    rilo_test::ScratchDir dir;
    dir.Write("BOARD.CLR", Page('0'));
    BurstLine line;
    for (int i = 1; i <= 200; ++i) {
        line.bytes += "line " + std::to_string(1000 + i) + "\a\r\n";
        if (i == 100) line.bytes += "\x1b\xff\x06";
    }
    // Takes the screen once the last line shows, or once the burst has long had its time (the
    // bells take 15 s), and leaves; a terminal stuck on the way is ended as by Ctrl-C.
    struct Watcher : pc::Device {
        std::vector<std::string> rows;
        bool Tick(uint64_t nowUs) override {
            if (nowUs > 120'000'000) pc::RaiseBreak();
            if (!rows.empty()) return false;
            if (RowText(24).find("line 1200") == std::string::npos && nowUs < 60'000'000) return false;
            for (int row = 1; row <= 24; ++row) rows.push_back(RowText(row));
            return pc::keyboard::PushKey(0, pc::keyboard::scan::kAltX);
        }
    } watcher;
    pc::Config config;
    config.serial = term::kFossil ? pc::SerialHardware::Fossil : pc::SerialHardware::Uart;
    config.com[0] = &line;
    config.virtualClock = true;
    config.mouse = false;
    pc::PowerOn(config);
    pc::AttachDevice(&watcher);
    pc::dos::SetCommandLine({"RiloComm", "1", "57600"});
    pc::dos::SetEnvironment({});
    int status = -1;
    try {
        term::Main();
        status = 0;
    } catch (const pc::ProgramExit& e) {
        status = e.code;
    }
    pc::DetachDevice(&watcher);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(watcher.rows.size(), 24u);
    for (int row = 1; row <= 24; ++row)
        EXPECT_EQ(watcher.rows[row - 1].substr(0, 9), "line " + std::to_string(1176 + row)) << "row " << row;
}

}  // namespace
}  // namespace termtest

namespace termtest {
namespace {

// A far end that has stopped reading: the line says it takes nothing more.
struct StalledLine : pc::SerialLine {
    bool ready = true;
    std::string sent;
    bool Poll() override { return false; }
    bool ByteAvailable() const override { return false; }
    std::optional<uint8_t> TakeByte() override { return std::nullopt; }
    void SendByte(uint8_t b) override { sent += static_cast<char>(b); }
    bool SendReady() const override { return ready; }
    bool Dcd() const override { return true; }
    std::string Describe() const override { return "stalled"; }
};

pc::Regs Int14(uint16_t ax) {
    pc::Regs r;
    r.ax = ax;
    r.dx = 0;
    pc::Intr(0x14, r);
    return r;
}

// The port holds its sends while the line can take no more, as under the far end's flow control:
// the UART's THR stays full, the FOSSIL driver keeps the byte in its transmit buffer.
TEST(HeldSends, ThePortWaitsUntilTheLineTakesBytesAgain) {
    {
        SCOPED_TRACE("UART");
        StalledLine line;
        pc::PowerOn({.serial = pc::SerialHardware::Uart, .com = {&line}, .virtualClock = true});
        pc::outb(0x3FC, 0x0B);
        line.ready = false;
        pc::outb(0x3F8, 'a');
        EXPECT_EQ(pc::inb(0x3FD) & 0x20, 0) << "THR empty while the line takes nothing";
        line.ready = true;
        pc::Service();
        EXPECT_EQ(pc::inb(0x3FD) & 0x60, 0x60);
        EXPECT_EQ(line.sent, "a");
    }
    {
        SCOPED_TRACE("FOSSIL");
        StalledLine line;
        pc::PowerOn({.serial = pc::SerialHardware::Fossil, .com = {&line}, .virtualClock = true});
        Int14(0x0400);
        line.ready = false;
        Int14(0x0100 | 'a');
        Int14(0x0300);
        EXPECT_EQ(line.sent, "");
        line.ready = true;
        Int14(0x0300);
        EXPECT_EQ(line.sent, "a");
    }
}

}  // namespace
}  // namespace termtest
