// Where a deliverable's entry meets Linux: settings, lines, signals, standard output, the
// presenter; then the program runs on the PC and its exit status comes back.
#pragma once
#include <poll.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

struct termios;

namespace host {

enum class Program { RiloComm, RiloCommF, Rilomain };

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

// When a presenter reads the user's terminal: when the idle wait found it readable, and while the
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

// Every signal the program takes is handled in this module. The presenter's two: a change of the
// window's size, noted for it to take (SIGWINCH, while it watches), and a crash (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT), which first writes `reset` to standard output and puts back the
// terminal's `modes`, so the user's terminal is not left raw on the alternate screen.
void WatchWindowChanges();
void UnwatchWindowChanges();
bool TakeWindowChange();  // true once after each change; the call clears it
void ArmCrashReset(std::string_view reset, const termios& modes);
void DisarmCrashReset();

int RunProgram(Program program, int argc, char** argv, const std::function<void()>& body);

}  // namespace host
