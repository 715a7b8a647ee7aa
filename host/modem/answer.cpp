// The modem's answering side (listen=PORT): a caller waiting on the listening socket rings the
// port, and the modem answers after the rings S0 asks for or at ATA.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/lines/tcp.h"
#include "host/modem/modem_line.h"

namespace host {
namespace {

using modem::Result;

constexpr uint64_t kRingIntervalUs = 2'000'000;  // RING every 2 s while a caller waits
constexpr uint64_t kRingLengthUs = 1'000'000;  // RI stays on for the first second of each
// The listening socket is looked at no oftener than this: each look is a system call, and the PC
// polls its lines at every touch.
constexpr uint64_t kAcceptIntervalUs = 10'000;

// A caller who hung up: the end is seen even behind bytes he sent and nobody read.
bool CallerLeft(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

}  // namespace

void ModemLine::Ring(uint64_t nowUs) {
    auto& rings = settings_.s[modem::kRingCount];
    if (rings < 255) ++rings;
    nextRingUs_ = nowUs + kRingIntervalUs;
    ringingUntilUs_ = nowUs + kRingLengthUs;
    Say(Result::Ring);
    if (settings_.s[modem::kRingsToAnswer] > 0 && rings >= settings_.s[modem::kRingsToAnswer]) Answer();
}

void ModemLine::Answer() {
    const int fd = caller_;
    caller_ = -1;
    settings_.s[modem::kRingCount] = 0;
    // A caller is taken as raw TCP: what it sends, the port gets.
    GoOnline(std::make_unique<TcpLine>(fd, "tcp:" + callerName_), "caller " + callerName_);
}

bool ModemLine::PollCallers(uint64_t nowUs) {
    bool moved = false;
    if (nowUs >= nextAcceptUs_) {
        nextAcceptUs_ = nowUs + kAcceptIntervalUs;
        // A caller who has given up while ringing is gone: the ringing stops (S1 0, RI down).
        if (caller_ >= 0 && CallerLeft(caller_)) {
            HangUp();
            moved = true;
        }
        for (;;) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) break;
            moved = true;
            if (state_ == State::Command && caller_ < 0) {
                caller_ = fd;
                callerName_ = PeerName(fd);
                settings_.s[modem::kRingCount] = 0;
                Ring(nowUs);
            } else {
                // One call at a time: a second caller hears the line busy.
                static const char kBusy[] = "BUSY\r\n";
                (void)!::send(fd, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                ::close(fd);
            }
        }
    }
    if (caller_ >= 0 && state_ == State::Command && nowUs >= nextRingUs_) {
        Ring(nowUs);
        moved = true;
    }
    return moved;
}

}  // namespace host
