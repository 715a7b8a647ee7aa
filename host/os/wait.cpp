/*
 * Keeps one list of descriptors to watch and one of those found ready. PollWithWatched adds the
 * first to the caller's own and fills the second, and TakeFdReady takes one descriptor at a time
 * back out of it, which is how TerminalReads learns that standard input can be read.
 */
#include "host/os/wait.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pc/cpu.h"

namespace host {
namespace {

std::vector<pollfd> watched;
std::vector<int> readyFds;  // watched descriptors the idle wait found ready

}  // namespace

void WriteFully(int fd, std::string_view rest) {
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        rest.remove_prefix(static_cast<size_t>(n));
    }
}

void WatchFd(int fd, short events) {
    for (pollfd& p : watched)
        if (p.fd == fd) {
            p.events = events;
            return;
        }
    watched.push_back({fd, events, 0});
}
void UnwatchFd(int fd) {
    std::erase_if(watched, [fd](const pollfd& p) { return p.fd == fd; });
}
bool TakeFdReady(int fd) { return std::erase(readyFds, fd) > 0; }

void PollWithWatched(std::vector<pollfd> fds, int timeoutMs) {
    const size_t firstWatched = fds.size();
    fds.insert(fds.end(), watched.begin(), watched.end());
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    // The caller's descriptors come first and are passed over here; a descriptor already noted is
    // not added twice.
    for (size_t i = firstWatched; i < fds.size(); ++i)
        if (fds[i].revents & (fds[i].events | POLLHUP | POLLERR) &&
            !std::count(readyFds.begin(), readyFds.end(), fds[i].fd))
            readyFds.push_back(fds[i].fd);
}

bool TerminalReads::Due(uint64_t nowUs) {
    // A new idle wait restarts the interval, so a read by time alone comes only after
    // busyIntervalUs_ without one.
    if (pc::IdleWaits() != waitsSeen_) waitsSeen_ = pc::IdleWaits(), sinceUs_ = nowUs;
    if (!TakeFdReady(STDIN_FILENO) && nowUs < sinceUs_ + busyIntervalUs_) return false;
    sinceUs_ = nowUs;
    return true;
}

}  // namespace host
