#include "host/presenter.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <langinfo.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "host/boot.h"
#include "host/cp437.h"
#include "host/present_colours.h"
#include "host/present_frame.h"
#include "host/present_pointer.h"
#include "host/terminal_input.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/video.h"

namespace host {

std::string StatusLineText(const StatusInfo& info, int width) {
    // The line's description comes last: it is the part that may be cut.
    std::string text = " " + (info.port.empty() ? std::string("no port") : info.port) + "  " +
                       (info.carrier ? "carrier" : "no carrier") + "  |  Alt-J shell  Alt-X exit  |  " +
                       (info.line.empty() ? "nothing on the port" : info.line);
    if (width <= 0) return {};
    text.resize(static_cast<size_t>(width), ' ');
    return text;
}

std::string TooSmallText(int columns, int rows) {
    return "The terminal needs 80x25; this window is " + std::to_string(columns) + "x" + std::to_string(rows) + ".";
}

namespace {

// At most one draw per interval, so bursts coalesce. The interval starts short, so that a
// reply shows at once, and grows while the host keeps the screen changing, so that a long
// burst is drawn at a steady rate the user's terminal can take.
constexpr uint64_t kFrameIntervalUs = 15'000;
constexpr uint64_t kBusyFrameIntervalUs = 25'000;
constexpr uint64_t kFrameIntervalStepUs = 5'000;
constexpr uint64_t kPollIntervalUs = 1'000;  // how often video memory is looked at
// The user's terminal is read when the idle wait saw it readable, and while the PC is too busy
// to wait at least this often.
constexpr uint64_t kBusyReadIntervalUs = 20'000;
constexpr uint64_t kStatusIntervalUs = 250'000;


// Mouse reports of every motion (so the pointer follows), in the SGR form that has no 223-column limit.
constexpr std::string_view kMouseOn = "\033[?1003h\033[?1006h";
constexpr std::string_view kMouseOff = "\033[?1006l\033[?1003l";

volatile std::sig_atomic_t resized = 0;
void OnWindowChange(int) { resized = 1; }

// A crash must not leave the user's terminal in raw mode on the alternate screen: the fatal
// signals put back the modes saved at the start (with async-signal-safe calls only) and go on dying.
struct termios startModes;
char crashReset[128];
size_t crashResetLength = 0;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void OnFatalSignal(int signal) {
    [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, crashReset, crashResetLength);
    tcsetattr(STDIN_FILENO, TCSANOW, &startModes);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void ArmCrashReset(bool mouse) {
    std::string reset = mouse ? std::string(kMouseOff) : std::string();
    reset += "\033[0m\033[?25h";
    if (const char* rmcup = tigetstr(const_cast<char*>("rmcup")); rmcup && rmcup != reinterpret_cast<char*>(-1))
        reset += rmcup;
    reset += "\r\n";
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

void WriteAll(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

// The PC's glyphs go out as UTF-8: the user's own locale where it is UTF-8; where it is not
// (a bare C locale), C.UTF-8, since today's terminals speak UTF-8.
void UseUtf8() {
    const char* set = std::setlocale(LC_CTYPE, "");
    if (set && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

// How the PC's attribute byte is shown, worked out once from what the terminal can do.
enum class ColourSet { None, Ansi8, Ansi16, Xterm256, Redefined, Direct };

struct CellLook {
    attr_t attrs = A_NORMAL;
    int pair = 0;
};

class Presenter final : public pc::Device {
public:
    explicit Presenter(StatusSource status) : status_(std::move(status)) {}

    bool Start() {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
        tcgetattr(STDIN_FILENO, &startModes);
        UseUtf8();
        // Our own handler first, so curses leaves window changes to us.
        struct sigaction sa = {};
        sa.sa_handler = OnWindowChange;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGWINCH, &sa, &previousWinch_);
        screen_ = newterm(nullptr, stdout, stdin);
        if (!screen_) {
            sigaction(SIGWINCH, &previousWinch_, nullptr);
            return false;
        }
        raw();  // Ctrl-C and Ctrl-S are keys for the host, not signals
        noecho();
        nonl();
        keypad(stdscr, FALSE);  // the terminal's bytes are decoded by TerminalInput
        meta(stdscr, TRUE);
        leaveok(stdscr, FALSE);
        idlok(stdscr, TRUE);  // a scrolling host moves lines: let curses scroll rather than redraw
        mouse_ = pc::CurrentConfig().mouse;
        ArmCrashReset(mouse_);
        ChooseColours();
        running_ = true;
        Enter();
        pc::AttachDevice(this);
        WatchFd(STDIN_FILENO);
        return true;
    }

    void Stop() {
        if (!running_) return;
        pc::DetachDevice(this);
        UnwatchFd(STDIN_FILENO);
        if (!suspended_) Leave();
        running_ = false;
        delscreen(screen_);
        screen_ = nullptr;
        DisarmCrashReset();
        sigaction(SIGWINCH, &previousWinch_, nullptr);
    }

    void Suspend() {
        if (!running_ || suspended_) return;
        Leave();
        suspended_ = true;
    }

    void Resume() {
        if (!running_ || !suspended_) return;
        suspended_ = false;
        reset_prog_mode();
        Enter();
    }

    bool Tick(uint64_t nowUs) override {
        if (suspended_) return false;
        bool delivered = false;
        if (nowUs >= nextPollUs_) {
            nextPollUs_ = nowUs + kPollIntervalUs;
            if (TakeFdReady(STDIN_FILENO) || nowUs >= lastReadUs_ + kBusyReadIntervalUs) {
                lastReadUs_ = nowUs;
                delivered = ReadTerminal(nowUs);
            }
            if (resized) {
                resized = 0;
                Resize();
            }
            CaptureFrame(current_);
            if (nowUs >= nextStatusUs_ && status_) {
                nextStatusUs_ = nowUs + kStatusIntervalUs;
                StatusInfo info = status_();
                if (info != statusInfo_) statusInfo_ = std::move(info), statusDirty_ = true;
            }
            if (current_ != shown_ || statusDirty_) dirty_ = true;
        }
        if (input_.NextDueUs() <= nowUs) {
            input_.Expire(nowUs, events_);
            delivered = Deliver(nowUs) || delivered;
        }
        if (pointer_.NextDueUs() <= nowUs) {
            if (const auto report = pointer_.Due(nowUs)) {
                ToDriver(*report);
                delivered = true;
            }
        }
        if ((dirty_ || fullRedraw_) && nowUs >= lastDrawUs_ + frameIntervalUs_) Draw(nowUs);
        return delivered;
    }

    uint64_t NextDueUs() const override {
        if (suspended_) return UINT64_MAX;
        uint64_t due = input_.NextDueUs();
        due = std::min(due, pointer_.NextDueUs());
        if (dirty_ || fullRedraw_) due = std::min(due, lastDrawUs_ + frameIntervalUs_);
        return due;
    }

    bool Running() const { return running_; }

private:
    // Puts the terminal into the presenter's modes and draws everything.
    void Enter() {
        if (mouse_) {
            refresh();
            WriteAll(kMouseOn);
        }
        fullRedraw_ = true;
        cursorShown_ = -1;
        resized = 1;  // the size may have changed while we were away
        pc::mouse::SetButtons(0);
        pointer_.Reset();
        input_ = TerminalInput();
        if (status_) statusInfo_ = status_();
        CaptureFrame(current_);
        Draw(pc::clock::NowUs());
    }

    // Gives the terminal back as it was before the start.
    void Leave() {
        def_prog_mode();
        if (mouse_) WriteAll(kMouseOff);
        endwin();
    }

    void ChooseColours() {
        if (!has_colors() || start_color() != OK) {
            colours_ = ColourSet::None;
        } else if (COLORS >= 0x1000000 && COLOR_PAIRS >= 129) {
            colours_ = ColourSet::Direct;
        } else if (can_change_color() && COLORS >= 256 && COLOR_PAIRS >= 129) {
            colours_ = ColourSet::Redefined;
            for (int i = 0; i < 16; ++i) {
                const Rgb c = VgaColour(i);
                init_color(static_cast<short>(16 + i), static_cast<short>(c.r * 1000 / 255),
                           static_cast<short>(c.g * 1000 / 255), static_cast<short>(c.b * 1000 / 255));
            }
        } else if (COLORS >= 256 && COLOR_PAIRS >= 129) {
            colours_ = ColourSet::Xterm256;
        } else if (COLORS >= 16 && COLOR_PAIRS >= 129) {
            colours_ = ColourSet::Ansi16;
        } else {
            colours_ = ColourSet::Ansi8;
        }
        auto terminalColour = [this](int pc) -> int {
            switch (colours_) {
                case ColourSet::Direct: {
                    const Rgb c = VgaColour(pc);
                    return (c.r << 16) | (c.g << 8) | c.b;
                }
                case ColourSet::Redefined: return 16 + pc;
                case ColourSet::Xterm256: return Nearest256(VgaColour(pc));
                case ColourSet::Ansi16: return AnsiColour(pc);
                default: return AnsiColour(pc) & 7;
            }
        };
        // One pair per foreground and background; in eight colours the bright half is bold.
        const bool eight = colours_ == ColourSet::Ansi8;
        const int pairs = COLOR_PAIRS;
        for (int attribute = 0; attribute < 256; ++attribute) {
            const int fg = attribute & 15, bg = (attribute >> 4) & 7;
            CellLook& look = looks_[attribute];
            look.attrs = (attribute & 0x80) ? A_BLINK : A_NORMAL;
            if (colours_ == ColourSet::None) {
                if (bg > (fg & 7)) look.attrs |= A_REVERSE;
                if (fg & 8) look.attrs |= A_BOLD;
                continue;
            }
            const int shownFg = eight ? (fg & 7) : fg;
            if (eight && (fg & 8)) look.attrs |= A_BOLD;
            look.pair = 1 + shownFg * 8 + bg;
            if (look.pair >= pairs) look.pair = 0;  // too few pairs: the terminal's own colours
        }
        for (int fg = 0; fg < (eight ? 8 : 16); ++fg)
            for (int bg = 0; bg < 8; ++bg) {
                const int pair = 1 + fg * 8 + bg;
                if (pair < pairs) init_extended_pair(pair, terminalColour(fg), terminalColour(bg));
            }
    }

    bool ReadTerminal(uint64_t nowUs) {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        uint8_t buffer[512];
        while (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) break;  // the user's terminal is gone: SIGHUP ends the program
            input_.Expire(nowUs, events_);
            input_.Feed({buffer, static_cast<size_t>(n)}, nowUs, events_);
            if (static_cast<size_t>(n) < sizeof buffer) break;
        }
        return Deliver(nowUs);
    }

    bool Deliver(uint64_t nowUs) {
        if (events_.empty()) return false;
        for (const InputEvent& event : events_) {
            if (const auto* key = std::get_if<BiosKey>(&event)) {
                pc::keyboard::PushKey(key->character, key->scanCode);
            } else if (const auto* report = std::get_if<MouseReport>(&event); report && mouse_) {
                if (const auto now = pointer_.Report(*report, nowUs)) ToDriver(*now);
            }
        }
        events_.clear();
        return true;
    }

    static void ToDriver(const MouseReport& report) {
        pc::mouse::SetPosition(report.column0 * 8, report.row0 * 8);
        pc::mouse::SetButtons(report.buttons);
    }

    void Resize() {
        winsize ws{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            resize_term(ws.ws_row, ws.ws_col);
        fullRedraw_ = true;
    }

    void PutCell(int row, int column, uint8_t character, uint8_t attribute) {
        const CellLook& look = looks_[attribute];
        wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(character)), 0};
        cchar_t cell;
        setcchar(&cell, glyph, look.attrs, 0, &look.pair);  // the pair travels in opts: pairs above 255
        mvadd_wch(row, column, &cell);
    }

    void Draw(uint64_t nowUs) {
        const bool busy = nowUs < lastDrawUs_ + frameIntervalUs_ + 2 * kPollIntervalUs;  // changed all along
        frameIntervalUs_ = busy ? std::min(frameIntervalUs_ + kFrameIntervalStepUs, kBusyFrameIntervalUs) : kFrameIntervalUs;
        lastDrawUs_ = nowUs;
        dirty_ = false;
        const bool tooSmall = COLS < pc::video::kColumns || LINES < pc::video::kRows;
        if (fullRedraw_) {
            clearok(curscr, TRUE);
            erase();
        }
        if (tooSmall) {
            if (fullRedraw_) {
                const std::string text = TooSmallText(COLS, LINES);
                mvaddnstr(0, 0, text.c_str(), static_cast<int>(text.size()));
            }
            fullRedraw_ = false;
            shown_ = current_;
            SetCursor(false);
            refresh();
            return;
        }
        if (fullRedraw_) {
            for (int row = 0; row < pc::video::kRows; ++row)
                spans_.push_back({row, 0, pc::video::kColumns - 1});
        } else {
            DiffFrames(shown_, current_, spans_);
        }
        for (const Span& span : spans_)
            for (int column = span.first0; column <= span.last0; ++column)
                PutCell(span.row0, column, current_.Character(column, span.row0), current_.Attribute(column, span.row0));
        spans_.clear();
        if (LINES > pc::video::kRows && (statusDirty_ || fullRedraw_)) {
            const std::string text = StatusLineText(statusInfo_, COLS);
            attron(A_REVERSE);
            mvaddnstr(pc::video::kRows, 0, text.c_str(), static_cast<int>(text.size()));
            attroff(A_REVERSE);
        }
        statusDirty_ = false;
        fullRedraw_ = false;
        shown_ = current_;
        SetCursor(current_.cursorVisible);
        move(current_.cursorRow0, current_.cursorColumn0);
        refresh();
    }

    void SetCursor(bool visible) {
        if (cursorShown_ == static_cast<int>(visible)) return;
        cursorShown_ = visible;
        curs_set(visible ? 1 : 0);
    }

    StatusSource status_;
    SCREEN* screen_ = nullptr;
    struct sigaction previousWinch_ = {};
    bool running_ = false;
    bool suspended_ = false;
    bool mouse_ = true;
    ColourSet colours_ = ColourSet::None;
    std::array<CellLook, 256> looks_{};

    TerminalInput input_;
    std::vector<InputEvent> events_;
    PointerFeed pointer_;
    Frame current_, shown_;
    std::vector<Span> spans_;
    StatusInfo statusInfo_;
    bool statusDirty_ = true;
    bool dirty_ = false;
    bool fullRedraw_ = true;
    int cursorShown_ = -1;
    uint64_t lastDrawUs_ = 0;
    uint64_t frameIntervalUs_ = kFrameIntervalUs;
    uint64_t nextPollUs_ = 0;
    uint64_t lastReadUs_ = 0;
    uint64_t nextStatusUs_ = 0;
};

std::unique_ptr<Presenter> presenter;

}  // namespace

bool StartPresenter(StatusSource status) {
    if (presenter) return presenter->Running();
    presenter = std::make_unique<Presenter>(std::move(status));
    if (presenter->Start()) return true;
    presenter.reset();
    return false;
}

void StopPresenter() {
    if (!presenter) return;
    presenter->Stop();
    presenter.reset();
}

bool PresenterRunning() { return presenter && presenter->Running(); }
void SuspendPresenter() {
    if (presenter) presenter->Suspend();
}
void ResumePresenter() {
    if (presenter) presenter->Resume();
}

}  // namespace host
