// The PC's idle wait over Linux descriptors: the lines' and those watched besides them (the
// user's terminal), when a view reads the terminal, and writes that go out whole.
#pragma once
#include <poll.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

// Descriptors besides the lines that end the PC's idle wait when readable (the user's terminal),
// or ready for what `events` ask (a web page's socket with bytes to go); watched again, the
// descriptor waits for the new events.
void WatchFd(int fd, short events = POLLIN);
void UnwatchFd(int fd);
// True when the idle wait last found `fd` ready; the call clears it.
bool TakeFdReady(int fd);
// The idle wait's poll: `fds` and the watched descriptors, for at most `timeoutMs`; the watched
// ones found readable are noted for TakeFdReady.
void PollWithWatched(std::vector<pollfd> fds, int timeoutMs);

// When a view reads the user's terminal: when the idle wait found it readable, and while the
// PC is too busy to wait, every `busyIntervalUs`. A PC that waits needs no reads of its own between:
// each wait watches the terminal.
class TerminalReads {
public:
    explicit TerminalReads(uint64_t busyIntervalUs) : busyIntervalUs_(busyIntervalUs) {}
    // True when the terminal is to be read now.
    bool Due(uint64_t nowUs);

private:
    uint64_t busyIntervalUs_;
    uint64_t sinceUs_ = 0;  // the last read, or the last wait seen since
    uint64_t waitsSeen_ = 0;
};

// Writes all of `text` to `fd`, retrying short and interrupted writes; gives up if it fails.
void WriteFully(int fd, std::string_view text);

}  // namespace host
