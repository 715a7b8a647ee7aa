#include "host/lines/exec.h"

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

// True when `pid` ended within `ms` milliseconds (and is reaped).
bool EndsWithin(pid_t pid, int ms) {
    for (int i = 0; i < ms / 10; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        timespec ts{0, 10'000'000};
        nanosleep(&ts, nullptr);
    }
    return waitpid(pid, nullptr, WNOHANG) == pid;
}

}  // namespace

// The pty is closed first, as a modem's hang-up: the program reads the end of its input (and the
// kernel hangs its terminal up) at once, whatever way the terminal ends.
ExecLine::~ExecLine() {
    Hangup();
    EndChild();
}

void ExecLine::EndChild() {
    if (pid_ <= 0) return;
    const pid_t pid = pid_;
    pid_ = -1;
    if (EndsWithin(pid, 500)) return;  // a while to finish after the end of its input
    kill(pid, SIGHUP);
    if (EndsWithin(pid, 500)) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::unique_ptr<pc::SerialLine> OpenExecLine(const std::string& command, std::string& error) {
    if (command.empty()) {
        error = "no command given";
        return nullptr;
    }
    termios raw{};
    cfmakeraw(&raw);
    cfsetspeed(&raw, B115200);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
    if (pid < 0) {
        error = std::string("cannot start a pseudo-terminal: ") + std::strerror(errno);
        return nullptr;
    }
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    MakeNonBlocking(master);
    return std::make_unique<ExecLine>(master, pid, "exec:" + command);
}

}  // namespace host
