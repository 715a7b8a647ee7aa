#include "host/os/signals.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "pc/program.h"

namespace host {
namespace {

void OnBreakSignal(int) { pc::RaiseBreak(); }

volatile std::sig_atomic_t windowChanged = 0;
void OnWindowChange(int) { windowChanged = 1; }
struct sigaction previousWinch = {};
bool watchingWindow = false;

// What a crash writes and puts back, kept ready: a handler may make async-signal-safe calls only.
struct termios crashModes;
char crashReset[1024];
size_t crashResetLength = 0;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void OnFatalSignal(int signal) {
    [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, crashReset, crashResetLength);
    tcsetattr(STDIN_FILENO, TCSANOW, &crashModes);
    ::signal(signal, SIG_DFL);
    ::raise(signal);  // and goes on dying
}

}  // namespace

void InstallSignals() {
    struct sigaction sa = {};
    sa.sa_handler = OnBreakSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write (EFBIG, error 101), not the run
}

void WatchWindowChanges() {
    if (watchingWindow) return;
    // Ours before curses starts, so that curses leaves window changes to the view.
    struct sigaction sa = {};
    sa.sa_handler = OnWindowChange;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, &previousWinch);
    watchingWindow = true;
}

void UnwatchWindowChanges() {
    if (!watchingWindow) return;
    sigaction(SIGWINCH, &previousWinch, nullptr);
    watchingWindow = false;
}

bool TakeWindowChange() {
    if (!windowChanged) return false;
    windowChanged = 0;
    return true;
}

void ArmCrashReset(std::string_view reset, const termios& modes) {
    crashModes = modes;
    crashResetLength = std::min(reset.size(), sizeof crashReset);
    std::memcpy(crashReset, reset.data(), crashResetLength);
    struct sigaction sa = {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    for (int signal : kFatalSignals) sigaction(signal, &sa, nullptr);
}

void DisarmCrashReset() {
    for (int signal : kFatalSignals) ::signal(signal, SIG_DFL);
}

}  // namespace host
