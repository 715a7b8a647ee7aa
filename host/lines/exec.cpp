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

ExecLine::~ExecLine() { EndChild(); }

void ExecLine::EndChild() {
    if (pid_ <= 0) return;
    const pid_t pid = pid_;
    pid_ = -1;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    kill(pid, SIGHUP);
    for (int i = 0; i < 50; ++i) {  // up to half a second to go quietly
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        timespec ts{0, 10'000'000};
        nanosleep(&ts, nullptr);
    }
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
