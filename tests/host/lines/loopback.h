// A server of the test's own on 127.0.0.1, on a port the kernel picks, and small helpers to
// move bytes with a deadline so that a broken line fails the test instead of hanging it.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <memory>

#include "host/run/line_set.h"
#include "pc/serial_line.h"
#include "tests/support/hex.h"
#include "tests/support/loopback_listen.h"

namespace rilo_test {

class LoopbackServer {
public:
    LoopbackServer() {
        listen_ = ListenOnLoopback(1, port_);
    }
    ~LoopbackServer() {
        if (peer_ >= 0) ::close(peer_);
        if (listen_ >= 0) ::close(listen_);
    }
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Waits (up to 5 s) for the line to connect.
    bool Accept() {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return false;
        peer_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        return peer_ >= 0;
    }
    void Send(const std::string& bytes) { (void)!::write(peer_, bytes.data(), bytes.size()); }
    // Reads until `count` bytes came or 5 s passed.
    std::string Receive(size_t count) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{peer_, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1) continue;
            char buf[4096];
            const ssize_t n = ::read(peer_, buf, std::min(sizeof buf, count - got.size()));
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    // True when the line hung up (end of file within 5 s).
    bool SeesHangup() {
        pollfd p{peer_, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return false;
        char c;
        return ::read(peer_, &c, 1) == 0;
    }
    void Close() {
        ::close(peer_);
        peer_ = -1;
    }
    int PeerFd() const { return peer_; }

private:
    int listen_ = -1, peer_ = -1;
    uint16_t port_ = 0;
};

// Polls the line until `done` holds or 5 s pass.
inline bool PollUntil(pc::SerialLine& line, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!line.Poll()) {
            pollfd p{line.Fd(), POLLIN, 0};
            if (line.Fd() >= 0) ::poll(&p, 1, 10);
        }
    }
    return true;
}

// Takes `count` bytes off the line (or fewer after 5 s).
inline std::string TakeBytes(pc::SerialLine& line, size_t count) {
    std::string got;
    PollUntil(line, [&] {
        while (got.size() < count)
            if (auto b = line.TakeByte())
                got += static_cast<char>(*b);
            else
                break;
        return got.size() >= count;
    });
    return got;
}

inline std::string AllByteValues() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

// A line opened from a RILO_COMn value; the test fails with the reason when it cannot be reached.
inline std::unique_ptr<pc::SerialLine> Open(const std::string& setting) {
    std::string error;
    auto line = host::OpenLine(setting, error);
    EXPECT_TRUE(line) << error;
    return line;
}

}  // namespace rilo_test
