// Figures for the serial link, measured on the real clock as the terminals run:
//   - the bytes per second a UART line delivers at 57600 bit/s (8N1: 5,760 at most),
//   - the FOSSIL path's throughput, unpaced, as fast as the program drains it,
//   - the CPU an idle terminal loop uses over a quiet TCP line on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/run/line_set.h"
#include "pc/cpu.h"
#include "pc/machine.h"
#include "serial/fossil/fossil_link.h"
#include "serial/uart/uart_link.h"

namespace {

using Clock = std::chrono::steady_clock;

// A far end that always has the next byte ready: the line is never what holds reception back.
struct EndlessLine final : pc::SerialLine {
    uint8_t next = 0;
    bool Poll() override { return false; }
    std::optional<uint8_t> TakeByte() override { return static_cast<uint8_t>('A' + next++ % 26); }
    bool ByteAvailable() const override { return true; }
    void SendByte(uint8_t) override {}
    bool Dcd() const override { return true; }
    std::string Describe() const override { return "endless"; }
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The host's idle wait as the terminals have it: poll() on the lines' descriptors.
void UsePollingIdleWait(std::vector<pc::SerialLine*> lines) {
    pc::SetIdleWaiter([lines](int timeoutMs) {
        std::vector<pollfd> fds;
        for (auto* l : lines)
            if (l->Fd() >= 0) fds.push_back({l->Fd(), POLLIN, 0});
        poll(fds.data(), fds.size(), timeoutMs);
    });
}

void UartRate(double seconds) {
    EndlessLine line;
    pc::PowerOn({.com = {&line, nullptr, nullptr, nullptr}});
    UsePollingIdleWait({&line});
    serial::uart::StartLink();
    serial::uart::OpenPort(1, 57600);
    // Let the first bytes in, then count over a steady stretch.
    while (!serial::uart::ByteWaiting()) pc::IdlePoint();
    uint64_t bytes = 0;
    const auto start = Clock::now();
    while (Seconds(start) < seconds) {
        if (serial::uart::ByteWaiting()) {
            serial::uart::ReadByte();
            ++bytes;
        } else {
            pc::IdlePoint();
        }
    }
    const double rate = bytes / Seconds(start);
    printf("uart 57600 8N1 receive: %.0f bytes/s (%.2f%% of 5760)\n", rate, 100.0 * rate / 5760.0);
    serial::uart::ClosePort();
}

void FossilThroughput(double seconds) {
    EndlessLine line;
    pc::PowerOn({.serial = pc::SerialHardware::Fossil, .com = {&line, nullptr, nullptr, nullptr}});
    serial::fossil::OpenPort(0);
    serial::fossil::SetHardwareFlow(0, false);
    uint64_t bytes = 0;
    const auto start = Clock::now();
    while (Seconds(start) < seconds) {
        for (int i = 0; i < 256; ++i)
            if (serial::fossil::ByteWaiting(0)) {
                serial::fossil::ReadByte(0);
                ++bytes;
            }
    }
    printf("fossil receive from an endless line: %.0f bytes/s\n", bytes / Seconds(start));
    serial::fossil::ClosePort(0);
}

// A listening socket on 127.0.0.1 and a line of `kind` connected to it; the far end's fd in `peer`.
std::unique_ptr<pc::SerialLine> LoopbackLine(const char* kind, int& server, int& peer) {
    server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(server, 1);
    socklen_t len = sizeof a;
    getsockname(server, reinterpret_cast<sockaddr*>(&a), &len);
    std::string error;
    auto line = host::OpenLine(std::string(kind) + ":127.0.0.1:" + std::to_string(ntohs(a.sin_port)), error);
    if (!line) {
        printf("cannot connect: %s\n", error.c_str());
        return nullptr;
    }
    peer = accept(server, nullptr, nullptr);
    return line;
}

// A BBS that sends as fast as the socket takes it, over telnet; the program drains it through FOSSIL.
void FossilOverTelnet(double seconds) {
    int server = -1, peer = -1;
    auto line = LoopbackLine("telnet", server, peer);
    if (!line) return;
    std::atomic<bool> stop{false};
    std::thread bbs([&] {
        std::string blob(64 * 1024, 'x');
        while (!stop) {
            pollfd p{peer, POLLOUT, 0};
            if (poll(&p, 1, 50) == 1 && write(peer, blob.data(), blob.size()) < 0) break;
        }
    });
    pc::PowerOn({.serial = pc::SerialHardware::Fossil, .com = {line.get(), nullptr, nullptr, nullptr}});
    UsePollingIdleWait({line.get()});
    serial::fossil::OpenPort(0);
    serial::fossil::SetHardwareFlow(0, false);
    uint64_t bytes = 0;
    const auto start = Clock::now();
    while (Seconds(start) < seconds) {
        if (serial::fossil::ByteWaiting(0)) {
            serial::fossil::ReadByte(0);
            ++bytes;
        } else {
            pc::IdlePoint();
        }
    }
    const double rate = bytes / Seconds(start);
    stop = true;
    shutdown(peer, SHUT_RDWR);
    bbs.join();
    printf("fossil receive over telnet on loopback: %.0f bytes/s\n", rate);
    close(peer);
    close(server);
}

void IdleCpu(double seconds) {
    int server = -1, peer = -1;
    auto line = LoopbackLine("tcp", server, peer);
    if (!line) return;
    pc::PowerOn({.com = {line.get(), nullptr, nullptr, nullptr}});
    UsePollingIdleWait({line.get()});
    serial::uart::StartLink();
    serial::uart::OpenPort(1, 57600);
    const double cpu0 = CpuSeconds();
    const auto start = Clock::now();
    uint64_t passes = 0;
    while (Seconds(start) < seconds) {  // the terminal's main loop with nothing to do
        if (serial::uart::ByteWaiting()) serial::uart::ReadByte();
        pc::IdlePoint();
        ++passes;
    }
    const double cpu = CpuSeconds() - cpu0, wall = Seconds(start);
    printf("idle loop over a quiet tcp line: %.2f%% of a core (%.3f s CPU in %.1f s, %llu passes)\n",
           100.0 * cpu / wall, cpu, wall, static_cast<unsigned long long>(passes));
    serial::uart::ClosePort();
    close(peer);
    close(server);
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);  // the BBS thread writes into a socket the line may have closed
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const double seconds = argc > 1 ? atof(argv[1]) : 3.0;
    UartRate(seconds);
    FossilThroughput(seconds);
    FossilOverTelnet(seconds);
    IdleCpu(seconds);
    return 0;
}
