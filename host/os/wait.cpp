#include "host/os/wait.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pc/cpu.h"

namespace host {
namespace {

std::vector<int> watched;
std::vector<int> readyFds;  // watched descriptors the idle wait found readable

}  // namespace

void WriteFully(int fd, std::string_view rest) {
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        rest.remove_prefix(static_cast<size_t>(n));
    }
}

void WatchFd(int fd) { watched.push_back(fd); }
void UnwatchFd(int fd) { std::erase(watched, fd); }
bool TakeFdReady(int fd) { return std::erase(readyFds, fd) > 0; }

void PollWithWatched(std::vector<pollfd> fds, int timeoutMs) {
    const size_t firstWatched = fds.size();
    for (int fd : watched) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    for (size_t i = firstWatched; i < fds.size(); ++i)
        if (fds[i].revents & (POLLIN | POLLHUP) && !std::count(readyFds.begin(), readyFds.end(), fds[i].fd))
            readyFds.push_back(fds[i].fd);
}

bool TerminalReads::Due(uint64_t nowUs) {
    if (pc::IdleWaits() != waitsSeen_) waitsSeen_ = pc::IdleWaits(), sinceUs_ = nowUs;
    if (!TakeFdReady(STDIN_FILENO) && nowUs < sinceUs_ + busyIntervalUs_) return false;
    sinceUs_ = nowUs;
    return true;
}

}  // namespace host
