#include "host/view/plain_view.h"

#include <unistd.h>

#include <string>

namespace host {
namespace {

constexpr uint64_t kReadIntervalUs = 20'000;  // while the PC is too busy to wait

}  // namespace

PlainView::PlainView() : TerminalView(kReadIntervalUs) {}

bool PlainView::Start() {
    if (running_) return true;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &startModes_) != 0) return false;
    EnterRaw();
    WatchFd(STDIN_FILENO);
    running_ = true;
    return true;
}

void PlainView::Stop() {
    if (!running_) return;
    UnwatchFd(STDIN_FILENO);
    tcsetattr(STDIN_FILENO, TCSANOW, &startModes_);
    running_ = false;
    suspended_ = false;
}

void PlainView::Suspend(std::string_view comeBack) {
    if (!running_ || suspended_) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &startModes_);
    suspended_ = true;
    WriteFully(STDOUT_FILENO, "\n" + std::string(comeBack) + "\n");
}

void PlainView::Resume() {
    if (!running_ || !suspended_) return;
    suspended_ = false;
    EnterRaw();
    ForgetInput();
}

// Keys as they are typed, no echo, no signals from Ctrl-C; output keeps its line ends.
void PlainView::EnterRaw() {
    termios modes = startModes_;
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    modes.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

void PlainView::Tell(std::string_view notice) { WriteFully(STDOUT_FILENO, "\n" + std::string(notice) + "\n"); }

// Our own bell, paced by the presenter; the host's bytes never reach the terminal as controls.
void PlainView::Ring() { WriteFully(STDOUT_FILENO, "\a"); }

}  // namespace host
