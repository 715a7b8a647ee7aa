#include "tools/riloscreen/play.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <string>

#include "host/os/wait.h"
#include "host/view/bell.h"
#include "host/view/fit.h"
#include "host/view/frame.h"
#include "pc/speaker.h"
#include "pc/video.h"
#include "screen/ansi.h"
#include "tools/riloscreen/screen_image.h"
#include "tools/riloscreen/terminal_view.h"

namespace riloscreen {

size_t BytesDue(std::chrono::nanoseconds elapsed, long bitsPerSecond) {
    // In floating point: nanoseconds times bits a second overflow 64 bits within minutes.
    const long double bits = static_cast<long double>(elapsed.count()) * bitsPerSecond / 1e9L;
    return bits <= 0 ? 0 : static_cast<size_t>(bits / kBitsPerByte);
}

std::chrono::nanoseconds ArrivalOf(size_t index, long bitsPerSecond) {
    const long double seconds = static_cast<long double>(index + 1) * kBitsPerByte / bitsPerSecond;
    return std::chrono::nanoseconds(static_cast<int64_t>(seconds * 1e9L));
}

namespace {

using Clock = std::chrono::steady_clock;

// At a line's pace a screen is drawn at most this often; bytes in between show as their last state.
constexpr auto kFrameInterval = std::chrono::milliseconds(10);
// As fast as the terminal takes it: a line of the stream, or this much of a long one, drawn at a time.
constexpr size_t kMostBytesAtOnce = 4096;

constexpr uint8_t kCtrlC = 3;

volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t resized = 0;

void OnStop(int signal) { stopSignal = signal; }
void OnResize(int) { resized = 1; }

// The user's terminal during a replay: keys one at a time without echo (Ctrl-C among them), no
// cursor, the window's text moved up into the scrollback; all of it given back as it was, once.
class TerminalSession {
public:
    TerminalSession() {
        readsKeys_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0;
        if (readsKeys_) {
            termios raw = saved_;
            raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
            raw.c_iflag &= ~(IXON | ICRNL);
            raw.c_cc[VMIN] = 0;
            raw.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        }
        drawsScreen_ = isatty(STDOUT_FILENO);
        if (drawsScreen_) {
            // A line feed for every row scrolls all that was shown into the scrollback, kept.
            winsize size{};
            ioctl(STDOUT_FILENO, TIOCGWINSZ, &size);
            host::WriteFully(STDOUT_FILENO, std::string(size.ws_row, '\n') + "\x1b[?25l");
        }
        struct sigaction stop {};
        stop.sa_handler = OnStop;  // no SA_RESTART: a wait ends at once
        sigemptyset(&stop.sa_mask);
        for (size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &stop, &savedActions_[i]);
        struct sigaction resize = stop;
        resize.sa_handler = OnResize;
        sigaction(SIGWINCH, &resize, &savedResize_);
    }
    ~TerminalSession() { GiveBack({}); }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // The last screen stays; the cursor goes to the line under it, shown again.
    void GiveBack(const WindowFit& fit) {
        if (givenBack_) return;
        givenBack_ = true;
        host::WriteFully(STDOUT_FILENO, "\x1b[0m\x1b[" + std::to_string(fit.rows) + ";1H\r\n");
        if (drawsScreen_) host::WriteFully(STDOUT_FILENO, "\x1b[?25h");
        if (readsKeys_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
        for (size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &savedActions_[i], nullptr);
        sigaction(SIGWINCH, &savedResize_, nullptr);
    }

    // The PC rows the window shows, keeping the cursor's row in view where not all 25 fit.
    WindowFit Fit(int cursorRow0) const {
        winsize size{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
        WindowFit fit;
        fit.rows = std::min<int>(size.ws_row, pc::video::kRows);
        fit.columns = std::min<int>(size.ws_col, pc::video::kColumns);
        fit.topRow0 = fit.rows >= host::kLeastRows
                          ? host::ShownTopRow(fit.rows, cursorRow0)
                          : std::clamp(cursorRow0 - fit.rows + 1, 0, pc::video::kRows - fit.rows);
        return fit;
    }

    // Waits up to `timeout` for a key or a signal; true when the user or a signal ends the replay.
    bool WaitForLeave(std::chrono::nanoseconds timeout) {
        if (stopSignal) return true;
        pollfd key{STDIN_FILENO, POLLIN, 0};
        const auto ns = std::max<int64_t>(0, timeout.count());
        const timespec wait{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        const int ready = ppoll(&key, readsKeys_ ? 1 : 0, &wait, nullptr);
        if (stopSignal) return true;
        if (ready <= 0 || !readsKeys_) return false;
        if (key.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            readsKeys_ = false;  // a terminal hung up: nothing more to read
            return false;
        }
        char keys[64];
        const ssize_t n = read(STDIN_FILENO, keys, sizeof keys);
        return n > 0 && std::any_of(keys, keys + n, [](char k) { return k == 'q' || k == 'Q' || k == kCtrlC; });
    }

private:
    static constexpr std::array<int, 3> kStopSignals{SIGINT, SIGTERM, SIGHUP};
    termios saved_{};
    bool readsKeys_ = false;
    bool drawsScreen_ = false;
    bool givenBack_ = false;
    std::array<struct sigaction, kStopSignals.size()> savedActions_{};
    struct sigaction savedResize_ {};
};

void CaptureScreen(host::Frame& frame) {
    host::ComposeFrame(pc::video::Memory(pc::video::ShownSegment()), pc::video::CursorColumn0(),
                       pc::video::CursorRow0(), false, false, 0, 0, frame);
}

}  // namespace

int Play(std::string_view stream, std::optional<long> bitsPerSecond, host::ColourDepth depth) {
    stopSignal = 0;
    resized = 0;
    StartRendering();
    TerminalSession terminal;
    host::Frame shown, now;
    CaptureScreen(now);
    WindowFit fit = terminal.Fit(now.cursorRow0);
    host::WriteFully(STDOUT_FILENO, TerminalUpdate(shown, now, fit, depth, true));
    shown = now;

    const auto start = Clock::now();
    auto lastDrawn = start;
    host::BellPacer bells(pc::speaker::BellCount());  // the host's bells ring the terminal, as live
    size_t next = 0;
    for (;;) {
        if (bitsPerSecond) {
            const size_t due = std::min(stream.size(), BytesDue(Clock::now() - start, *bitsPerSecond));
            while (next < due) RenderHostByte(static_cast<uint8_t>(stream[next++]));
        } else {
            // A line at a time, as a terminal takes a stream: each drawn before the next.
            const size_t end = std::min(stream.size(), next + kMostBytesAtOnce);
            while (next < end) {
                const uint8_t b = static_cast<uint8_t>(stream[next++]);
                RenderHostByte(b);
                if (b == '\n') break;
            }
        }
        const auto sinceStart = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        if (bells.Ring(pc::speaker::BellCount(), sinceStart.count())) host::WriteFully(STDOUT_FILENO, "\a");
        CaptureScreen(now);
        const WindowFit nowFit = terminal.Fit(now.cursorRow0);
        const bool whole = resized || nowFit != fit;
        if (whole || now.cells != shown.cells) {
            resized = 0;
            // A blocking write: a slow terminal holds the replay back here.
            host::WriteFully(STDOUT_FILENO, TerminalUpdate(shown, now, nowFit, depth, whole));
            shown = now;
            fit = nowFit;
            lastDrawn = Clock::now();
        }
        if (next == stream.size()) break;
        std::chrono::nanoseconds wait{0};
        if (bitsPerSecond) {
            const auto sinceStart = Clock::now() - start;
            const auto untilByte = ArrivalOf(next, *bitsPerSecond) - sinceStart;
            const auto untilFrame = lastDrawn + kFrameInterval - Clock::now();
            wait = std::max<std::chrono::nanoseconds>(untilByte, untilFrame);
        }
        if (terminal.WaitForLeave(wait)) break;
    }
    terminal.GiveBack(fit);
    return stopSignal ? 128 + stopSignal : 0;
}

}  // namespace riloscreen
