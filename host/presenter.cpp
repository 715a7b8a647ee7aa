#include "host/presenter.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "host/board_keys.h"
#include "host/boot.h"
#include "host/cp437.h"
#include "host/line_capture.h"
#include "host/present_colours.h"
#include "host/present_frame.h"
#include "host/present_keys.h"
#include "host/present_notices.h"
#include "host/present_pointer.h"
#include "host/present_scrollback.h"
#include "host/quoted_text.h"
#include "host/terminal_input.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/speaker.h"
#include "pc/video.h"

// terminfo's own calls, last: its capability macros would shadow ordinary names above.
#include <term.h>
#undef buttons
#undef columns
#undef lines

namespace host {

namespace {

// At most one draw per interval, so bursts coalesce. The interval starts short, so that a
// reply shows at once, and grows while the host keeps the screen changing, so that a long
// burst is drawn at a steady rate the user's terminal can take.
constexpr uint64_t kFrameIntervalUs = 15'000;
constexpr uint64_t kBusyFrameIntervalUs = 50'000;
constexpr uint64_t kFrameIntervalStepUs = 5'000;
constexpr uint64_t kPollIntervalUs = 1'000;  // how often video memory is looked at
// A screen that has stopped changing for this long is drawn without waiting out the frame
// interval, so the last screen of a burst shows soon after the burst ends; but no sooner than
// this after the last draw, so that a host's short pauses within a burst add few draws. Longer
// than the 10 ms between a paced line's batches, which would otherwise each count as settled.
constexpr uint64_t kSettledUs = 12'000;
constexpr uint64_t kSettledDrawGapUs = 8'000;
// The PC about to wait after working this long without a pause: a host's burst has just ended, and
// its last screen is drawn without the settling time.
constexpr uint64_t kBurstUs = 20'000;
// The user's terminal is read when the idle wait saw it readable, and while the PC is too busy
// to wait at least this often: a key typed while the host floods reaches it within a few ms.
constexpr uint64_t kBusyReadIntervalUs = 1'000;
constexpr uint64_t kStatusIntervalUs = 250'000;
// How long the terminal may take to tell its palette at the start.
constexpr int kPaletteAnswerMs = 500;
constexpr size_t kWheelRows = 3;  // rows a notch of the mouse wheel moves the look back

size_t scrollbackRows = 0;

// Mouse reports of every motion (so the pointer follows), in the SGR form that has no 223-column limit.
constexpr std::string_view kMouseOn = "\033[?1003h\033[?1006h";
constexpr std::string_view kMouseOff = "\033[?1006l\033[?1003l";

// A terminfo string capability, or null where the terminal has none.
const char* Capability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// A capability as bytes to write ourselves: the delays ("$<5>") that no terminal of today needs, out.
std::string WithoutPadding(const char* capability) {
    std::string out;
    for (const char* p = capability; p && *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            while (*p && *p != '>') ++p;
            if (!*p) break;
            continue;
        }
        out += *p;
    }
    return out;
}

// The title's push and pop (xterm's title stack), so the user's own title comes back at the end.
constexpr std::string_view kTitlePush = "\033[22;0t";
constexpr std::string_view kTitlePop = "\033[23;0t";

// How this terminal is given a title: its status line capability where terminfo has one, else
// the OSC that terminals of xterm's kind take; empty where it takes none.
std::pair<std::string, std::string> TitleBrackets() {
    const char* tsl = Capability("tsl");
    const char* fsl = Capability("fsl");
    if (tsl && fsl && tigetflag(const_cast<char*>("hs")) > 0) return {WithoutPadding(tsl), WithoutPadding(fsl)};
    const char* term = std::getenv("TERM");
    const std::string_view kind = term ? term : "";
    for (const std::string_view titled : {"xterm", "tmux", "screen", "rxvt", "alacritty", "foot", "kitty", "vte",
                                          "gnome", "konsole", "st-", "wezterm", "contour"})
        if (kind.substr(0, titled.size()) == titled) return {"\033]2;", "\007"};
    return {};
}

// What a crash must write to give the user's terminal back: our modes undone, the screen left.
std::string CrashReset(std::string_view giveBack) {
    std::string reset(giveBack);
    reset += "\033[0m\033[?25h";
    if (const char* rmcup = Capability("rmcup")) reset += WithoutPadding(rmcup);
    reset += "\r\n";
    return reset;
}

void WriteAll(std::string_view text) { WriteFully(STDOUT_FILENO, text); }

// The PC's glyphs go out as UTF-8: the user's own locale where it is UTF-8; where it is not
// (a bare C locale), C.UTF-8, since today's terminals speak UTF-8.
void UseUtf8() {
    const char* set = std::setlocale(LC_CTYPE, "");
    if (set && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

// Whether curses can draw a screen on TERM: the terminal is known and can move its cursor.
bool CursesCanDrive() {
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
    const bool addressable = Capability("cup") != nullptr;
    del_curterm(cur_term);
    return addressable;
}

// A cell's look as curses takes it.
struct CursesLook {
    attr_t attrs = A_NORMAL;
    int pair = 0;
    bool blank = false;
};

// Asks the terminal what the palette entries hold; empty unless it told every one.
std::map<int, std::string> AskPalette() {
    WriteAll(PaletteQuery());
    std::string answers;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPaletteAnswerMs);
    while (!HasAttributesAnswer(answers)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) break;
        answers.append(buffer, static_cast<size_t>(n));
    }
    std::map<int, std::string> palette;
    for (auto& [index, colour] : PaletteAnswers(answers))
        if (index >= kPaletteFirst && index < kPaletteFirst + kPaletteCount) palette[index] = colour;
    if (palette.size() != kPaletteCount) palette.clear();
    return palette;
}

void OnRowsLeaving(const uint8_t* screen, int rows);

class Presenter final : public pc::Device {
public:
    Presenter(StatusSource status, std::string programName)
        : status_(std::move(status)), scrollback_(scrollbackRows), programName_(std::move(programName)) {}

    bool Start() {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
        if (!CursesCanDrive()) return false;
        struct termios startModes;
        tcgetattr(STDIN_FILENO, &startModes);
        UseUtf8();
        WatchWindowChanges();  // before curses starts, so that it leaves window changes to us
        screen_ = newterm(nullptr, stdout, stdin);
        if (!screen_) {
            UnwatchWindowChanges();
            return false;
        }
        raw();  // Ctrl-C and Ctrl-S are keys for the host, not signals
        noecho();
        nonl();
        keypad(stdscr, FALSE);  // the terminal's bytes are decoded by TerminalInput
        meta(stdscr, TRUE);
        leaveok(stdscr, FALSE);
        idlok(stdscr, TRUE);  // a scrolling host moves lines: let curses scroll rather than redraw
        // Keys are read by the presenter, not by curses: a refresh neither polls for them line by
        // line (a system call each, and a write for what came before) nor stops short for them.
        typeahead(-1);
        mouse_ = pc::CurrentConfig().mouse;
        title_ = TitleBrackets();
        // What holds at the start is no change to tell, but a carrier already lost is.
        if (status_) toldStatus_ = status_(), toldStatus_.carrierLosses = 0;
        ChooseLooks();
        ArmCrashReset(CrashReset(GiveBackModes()), startModes);
        bells_ = BellPacer(pc::speaker::BellCount());
        running_ = true;
        Enter();
        pc::AttachDevice(this);
        pc::video::SetRowsLeavingWatcher(OnRowsLeaving);
        WatchFd(STDIN_FILENO);
        return true;
    }

    void Stop() {
        if (!running_) return;
        pc::DetachDevice(this);
        pc::video::SetRowsLeavingWatcher(nullptr);
        UnwatchFd(STDIN_FILENO);
        if (!suspended_) Leave();
        running_ = false;
        delscreen(screen_);
        screen_ = nullptr;
        DisarmCrashReset();
        UnwatchWindowChanges();
    }

    void Suspend() {
        if (!running_ || suspended_) return;
        Leave();
        suspended_ = true;
        // The command interpreter starts on a clear screen, as on the PC, told how to come back.
        if (const char* clear = Capability("clear")) WriteAll(WithoutPadding(clear));
        WriteAll("Type exit to return\r\n");
    }

    // The program handed over for did not run: the words on how to come back go, so they are not
    // left on the user's screen after the end.
    void UnsayHandOver() {
        if (!suspended_) return;
        if (const char* clear = Capability("clear")) WriteAll(WithoutPadding(clear));
    }

    void Resume() {
        if (!running_ || !suspended_) return;
        suspended_ = false;
        reset_prog_mode();
        Enter();
    }

    void Notice(const std::string& text) {
        notice_ = QuotedLine(text);
        dirty_ = true;
    }

    bool Tick(uint64_t nowUs) override {
        if (suspended_) return false;
        if (pc::IdleWaits() != waitsSeen_) waitsSeen_ = pc::IdleWaits(), busySinceUs_ = nowUs;
        bool delivered = FeedKeys();
        if (bells_.Ring(pc::speaker::BellCount(), nowUs)) beep();
        if (nowUs >= nextPollUs_) {
            nextPollUs_ = nowUs + kPollIntervalUs;
            if (terminalReads_.Due(nowUs)) delivered = ReadTerminal(nowUs) || delivered;
            if (TakeWindowChange()) Resize();
            LookAtScreen(nowUs);
            if (nowUs >= nextStatusUs_ && status_) {
                nextStatusUs_ = nowUs + kStatusIntervalUs;
                StatusInfo info = status_();
                // The far end hung up: said over the screen, since the PC's own screen may not show
                // it. Watched across a shell escape too, so a line lost meanwhile is told on return.
                if (info.carrierLosses > toldStatus_.carrierLosses && !info.tellsHangUp)
                    Notice(kConnectionClosedNotice);
                TellChanges(info, nowUs);
                if (info != statusInfo_) statusInfo_ = std::move(info), statusDirty_ = true;
            }
            if (current_ != shown_ || statusDirty_) dirty_ = true;
        }
        if (shortNotices_.NextDueUs() <= nowUs) {
            shortNotices_.Showing(nowUs);
            repaintNoticeRow_ = dirty_ = true;  // what the notice hid shows again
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
        if ((dirty_ || fullRedraw_) && nowUs >= DrawDueUs()) Draw(nowUs);
        return delivered;
    }

    uint64_t NextDueUs() const override {
        if (suspended_) return UINT64_MAX;
        if (!keys_.Empty() && pc::keyboard::Room() > 0) return 0;
        uint64_t due = std::min({input_.NextDueUs(), pointer_.NextDueUs(), status_ ? nextStatusUs_ : UINT64_MAX,
                                 shortNotices_.NextDueUs()});
        if (dirty_ || fullRedraw_) due = std::min(due, DrawDueUs());
        return due;
    }

    // The program wrote since the last look (a burst's last bytes): look now, before the PC
    // sleeps, or its last screen would wait for whatever wakes the PC next.
    void BeforeWait(uint64_t nowUs) override {
        if (suspended_) return;
        if (pc::LastWorkTouch() != workAtLastLook_) {
            LookAtScreen(nowUs);
            if (current_ != shown_) dirty_ = true;
        }
        if (dirty_ && nowUs >= busySinceUs_ + kBurstUs) burstEnded_ = true;
    }

    bool Running() const { return running_; }

    // What changed since the status was last told: short notices, and the title.
    void TellChanges(const StatusInfo& info, uint64_t nowUs) {
        for (std::string& notice : StatusNotices(toldStatus_, info)) {
            shortNotices_.Add(std::move(notice), nowUs);
            repaintNoticeRow_ = dirty_ = true;
        }
        toldStatus_ = info;
        SetTitle();
    }

    void SetTitle() {
        if (title_.first.empty()) return;
        const std::string title = TitleText(programName_, toldStatus_);
        if (title == titleShown_) return;
        titleShown_ = title;
        WriteAll(title_.first + title + title_.second);
    }
    // The screen is about to move up by `rows`: they are kept as they are now, and the look moves
    // up with the screen, so that the watch need not find this scroll by comparing.
    void RowsLeaving(const uint8_t* screen, int rows) {
        if (scrollback_.Capacity() == 0 || suspended_) return;
        video_ = screen;
        WatchScrolls(false);  // a scroll made otherwise since the last look is kept first
        for (int row = 0; row < rows; ++row) scrollback_.Add(screen + row * kRowBytes);
        if (back_ > 0) back_ = std::min(back_ + static_cast<size_t>(rows), MostBack());  // the view stays put
        looked_.MoveUp(rows);
    }

private:
    // Rows leave the screen's top whenever it scrolls. The PC tells of every scroll its console
    // and BIOS make (RowsLeaving); one made by other means is found here, at every poll and
    // before every scroll told, by comparing video memory with the last look: the top row, a
    // cheap test, and where it differs the whole buffer, and the rows that went are kept. In
    // between, the look takes the rows the cursor went over, where a host's text goes.
    void WatchScrolls(bool poll) {
        if (scrollback_.Capacity() == 0 || suspended_) return;
        if (poll || !video_) video_ = pc::video::Memory(pc::video::ShownSegment());
        if (!video_) return;
        constexpr int kLastRow = pc::video::kRows - 1;
        const int cursorRow = std::clamp(pc::video::CursorRow0(), 0, kLastRow);
        const bool onLastRow = cursorRow == kLastRow && lookedCursorRow_ == kLastRow;
        const int passed = std::max(std::min(cursorRow, lookedCursorRow_) - 1, 0);
        // The last row is never compared (the row being written), nor kept before it moves up.
        const int reached = std::min(std::max(cursorRow, lookedCursorRow_), kLastRow - 1);
        lookedCursorRow_ = cursorRow;
        uint8_t* looked = looked_.Rows();
        if (!poll && std::memcmp(video_, looked, kRowBytes) == 0) {
            // The rows the host wrote since the last look, from the row above where the cursor
            // was to where it is, are kept fresh, so that they match once they move up.
            for (int row = passed; row <= reached; ++row)
                std::memcpy(looked + row * kRowBytes, video_ + row * kRowBytes, kRowBytes);
            return;
        }
        const ScrollSeen seen = SeeScroll(looked, video_, onLastRow);
        for (int row = 0; row < seen.rows; ++row) scrollback_.Add(looked + row * kRowBytes);
        if (back_ > 0) back_ = std::min(back_ + static_cast<size_t>(seen.rows), MostBack());  // the view stays put
        looked_.Take(video_, seen);
    }

    // The rows above the live view's top: those kept, and in a window of 24 rows the PC's first
    // row while the view leaves it out.
    size_t MostBack() const { return scrollback_.Size() + static_cast<size_t>(topRow_); }

    // Moves the look back by `rows` (up: positive); at 0 the live screen shows again.
    void LookBack(long rows) {
        const long back = std::clamp(static_cast<long>(back_) + rows, 0L, static_cast<long>(MostBack()));
        if (static_cast<size_t>(back) == back_) return;
        back_ = static_cast<size_t>(back);
        fullRedraw_ = true;
    }

    void LookAtScreen(uint64_t nowUs) {
        workAtLastLook_ = pc::LastWorkTouch();
        WatchScrolls(true);
        CaptureFrame(polled_, mouseSeen_);
        if (polled_ != current_) current_ = polled_, lastChangeUs_ = nowUs, burstEnded_ = false;
    }

    uint64_t DrawDueUs() const {
        if (lastDrawUs_ == 0) return 0;  // the first frame (the banner), and the one back from a shell, at once
        const uint64_t settled =
            std::max(lastChangeUs_ + (burstEnded_ ? 0 : kSettledUs), lastDrawUs_ + kSettledDrawGapUs);
        return std::min(lastDrawUs_ + frameIntervalUs_, settled);
    }

    // Puts the terminal into the presenter's modes and draws everything.
    void Enter() {
        refresh();
        if (mouse_) WriteAll(kMouseOn);
        if (!title_.first.empty()) WriteAll(kTitlePush);
        titleShown_.clear();
        SetTitle();
        if (!palette_.empty())
            for (int i = 0; i < kPaletteCount; ++i) WriteAll(PaletteSetting(kPaletteFirst + i, RgbText(VgaColour(i))));
        fullRedraw_ = true;
        cursorShown_ = -1;
        pc::mouse::SetButtons(0);
        pointer_.Reset();
        lastReport_ = {};
        input_ = TerminalInput();
        if (status_) statusInfo_ = status_();
        Resize();
        // Drawn at the next tick, from video memory as it is then: back from a shell escape the
        // program puts its saved screen back first, and the cleared one must not flash up between.
        nextPollUs_ = 0;
        lastDrawUs_ = 0;
    }

    // Gives the terminal back as it was before the start.
    void Leave() {
        def_prog_mode();
        WriteAll(GiveBackModes());
        endwin();
    }

    // What undoes our modes that curses does not know of: the mouse reports and the palette
    // entries we set, back to what the terminal said they held.
    std::string GiveBackModes() const {
        std::string out = mouse_ ? std::string(kMouseOff) : std::string();
        if (!title_.first.empty()) out += kTitlePop;
        for (const auto& [index, colour] : palette_) out += PaletteSetting(index, colour);
        return out;
    }

    void ChooseLooks() {
        // A monochrome adapter: its looks in the terminal's own colours, no palette touched.
        if (pc::CurrentConfig().monochrome)
            colours_ = ColourSet::Mono;
        else
            colours_ = ChooseColours();
        const int pairs = colours_ == ColourSet::Mono || colours_ == ColourSet::None ? 0 : COLOR_PAIRS;
        for (const bool bright : {false, true}) {  // the adapter's blink on, and off (iCE colours)
            for (int attribute = 0; attribute < 256; ++attribute) {
                const CellLook look = AttributeLook(colours_, static_cast<uint8_t>(attribute), pairs, bright);
                looks_[bright][attribute] = {(look.underline ? A_UNDERLINE : A_NORMAL) |
                                                 (look.bold ? A_BOLD : A_NORMAL) |
                                                 (look.reverse ? A_REVERSE : A_NORMAL) |
                                                 (look.blink ? A_BLINK : A_NORMAL),
                                             look.pair, look.blank};
            }
        }
        if (pairs == 0) return;
        for (int fg = 0; fg < PairForegrounds(colours_); ++fg)
            for (int bg = 0; bg < 16; ++bg)
                if (const int pair = PairOf(colours_, fg, bg); pair == 0)
                    assume_default_colors(TerminalColour(colours_, fg), TerminalColour(colours_, bg));
                else if (pair < pairs)
                    init_extended_pair(pair, TerminalColour(colours_, fg), TerminalColour(colours_, bg));
    }

    ColourSet ChooseColours() {
        if (!has_colors() || start_color() != OK) return ColourSet::None;
        if (COLORS >= 0x1000000 && COLOR_PAIRS >= 129) return ColourSet::Direct;
        if (COLORS >= 256 && COLOR_PAIRS >= 129 && can_change_color() && !(palette_ = AskPalette()).empty())
            return ColourSet::Redefined;
        if (COLORS >= 256 && COLOR_PAIRS >= 129) return ColourSet::Xterm256;
        if (COLORS >= 16 && COLOR_PAIRS >= 129) return ColourSet::Ansi16;
        return ColourSet::Ansi8;
    }

    bool ReadTerminal(uint64_t nowUs) {
        ReadUserTerminal(input_, events_, nowUs);
        return Deliver(nowUs);
    }

    bool Deliver(uint64_t nowUs) {
        if (events_.empty()) return false;
        for (const InputEvent& event : events_) {
            if (const auto* key = std::get_if<BiosKey>(&event)) {
                TakeKey(*key);
            } else if (const auto* report = std::get_if<MouseReport>(&event); report && mouse_ && shownRows_ > 0) {
                if (report->wheel != 0) {
                    if (notice_.empty() && !help_) LookBack(-report->wheel * static_cast<long>(kWheelRows));
                    continue;
                }
                if (back_ > 0 || help_) continue;  // what shows is not the PC's screen: nothing to pick
                const auto onScreen = ReportOnScreen(*report, topRow_, shownRows_, lastReport_);
                if (!onScreen) continue;
                lastReport_ = *onScreen;
                mouseSeen_ = true;  // the PC's pointer shows from now on
                if (const auto now = pointer_.Report(*onScreen, nowUs)) ToDriver(*now);
            }
        }
        events_.clear();
        FeedKeys();
        return true;
    }

    // A key the user typed: queued for the BIOS, unless the screen cannot be seen (then only
    // Alt-X counts) or a notice is up (the key puts it away; Alt-X still leaves).
    // Over the help screen or the look back, a key closes it and goes no further; Alt-X still
    // leaves. PgUp and PgDn look back, Alt-C and Alt-H are the capture and the help: keys that
    // send nothing by the programs' rules, so nothing the host sees changes.
    void TakeKey(const BiosKey& key) {
        if (shownRows_ == 0) {
            if (key == kAltXKey) keys_.Add(key);
            return;
        }
        if (!notice_.empty() || help_) {
            notice_.clear();
            help_ = false;
            fullRedraw_ = true;
            if (key == kAltXKey) keys_.Add(key);
            return;
        }
        const long page = std::max(shownRows_ - 1, 1);
        // In board mode PgUp and PgDn are the board's; Shift-PgUp and Shift-PgDn look back.
        const bool boardMode = BoardModeOn();
        if (key.character == 0 && (!boardMode || key.shifted)) {
            if (key.scanCode == pc::keyboard::scan::kPageUp) return LookBack(page);
            if (key.scanCode == pc::keyboard::scan::kPageDown) return LookBack(-page);
        }
        if (back_ > 0) {
            LookBack(-static_cast<long>(back_));
            if (key == kAltXKey) keys_.Add(key);
            return;
        }
        if (key == kAltCKey) {
            const std::string failed = ToggleSessionCapture();
            if (!failed.empty()) {
                shortNotices_.Add(QuotedLine(failed), pc::clock::NowUs());
                repaintNoticeRow_ = dirty_ = true;  // drawn now: nothing else may change to draw it
            }
            nextStatusUs_ = 0;  // the status line tells it at once
            return;
        }
        if (key == kAltHKey) {
            help_ = true;
            dirty_ = true;
            if (status_) statusInfo_ = status_();
            return;
        }
        QueueKey(keys_, key);  // in board mode the cursor and function keys as a board reads them
    }

    bool FeedKeys() { return FeedBiosKeyboard(keys_); }

    static void ToDriver(const MouseReport& report) {
        pc::mouse::SetPosition(report.column0 * 8, report.row0 * 8);
        pc::mouse::SetButtons(report.buttons);
    }

    void Resize() {
        winsize ws{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            resize_term(ws.ws_row, ws.ws_col);
        shownRows_ = ShownRows(COLS, LINES);
        fullRedraw_ = true;
    }

    void PutCell(int row, int column, uint8_t character, uint8_t attribute) {
        const CursesLook& look = looks_[brightBackgrounds_][attribute];
        wchar_t glyph[2] = {static_cast<wchar_t>(look.blank ? U' ' : Cp437ToUnicode(character)), 0};
        cchar_t cell;
        setcchar(&cell, glyph, look.attrs, 0, &look.pair);  // the pair travels in opts: pairs above 255
        mvadd_wch(row, column, &cell);
    }

    void DrawTooSmall() {
        if (fullRedraw_) {
            const std::vector<std::string> lines = TooSmallLines(COLS, LINES);
            for (size_t i = 0; i < lines.size() && static_cast<int>(i) < LINES; ++i)
                mvaddnstr(static_cast<int>(i), 0, lines[i].c_str(), static_cast<int>(lines[i].size()));
        }
        fullRedraw_ = false;
        shown_ = current_;
        SetCursor(false);
        refresh();
    }

    // The notice in a box of its own in the middle of the window, over the PC's screen.
    void DrawNotice() {
        const int width = std::min<int>(static_cast<int>(notice_.size()) + 4, COLS);
        const int row = shownRows_ / 2 - 1, column = (COLS - width) / 2;
        const std::string blank(static_cast<size_t>(width), ' ');
        const std::string text = "  " + notice_.substr(0, static_cast<size_t>(std::max(0, width - 4))) + "  ";
        attron(A_REVERSE | A_BOLD);
        mvaddnstr(row, column, blank.c_str(), width);
        mvaddnstr(row + 1, column, text.c_str(), width);
        mvaddnstr(row + 2, column, blank.c_str(), width);
        attroff(A_REVERSE | A_BOLD);
    }

    // A short notice: one line over the screen, a row under the middle, so a notice of the other
    // kind, in the middle, is not hidden by it.
    int ShortNoticeRow() const { return std::min(shownRows_ / 2 + 2, shownRows_ - 1); }
    void DrawShortNotice(const std::string& notice) {
        const int width = std::min<int>(static_cast<int>(notice.size()) + 2, COLS);
        const std::string text = " " + notice.substr(0, static_cast<size_t>(std::max(0, width - 2))) + " ";
        attron(A_REVERSE);
        mvaddnstr(ShortNoticeRow(), (COLS - width) / 2, text.c_str(), width);
        attroff(A_REVERSE);
    }

    void Draw(uint64_t nowUs) {
        const bool busy = nowUs < lastDrawUs_ + frameIntervalUs_ + 2 * kPollIntervalUs;  // changed all along
        frameIntervalUs_ =
            busy ? std::min(frameIntervalUs_ + kFrameIntervalStepUs, kBusyFrameIntervalUs) : kFrameIntervalUs;
        lastDrawUs_ = nowUs;
        dirty_ = false;
        if (brightBackgrounds_ == pc::video::BlinkEnabled()) {  // iCE colours turned on or off
            brightBackgrounds_ = !pc::video::BlinkEnabled();
            fullRedraw_ = true;
        }
        const int top = shownRows_ > 0 ? ShownTopRow(LINES, current_.cursorRow0) : 0;
        if (top != topRow_) topRow_ = top, fullRedraw_ = true;
        if (fullRedraw_) {
            clearok(curscr, TRUE);
            erase();
        }
        if (shownRows_ == 0) return DrawTooSmall();
        if (back_ > 0) {
            DrawLookingBack();
        } else if (fullRedraw_) {
            for (int row = 0; row < pc::video::kRows; ++row) spans_.push_back({row, 0, pc::video::kColumns - 1});
        } else {
            DiffFrames(shown_, current_, spans_);
            if (repaintNoticeRow_) spans_.push_back({topRow_ + ShortNoticeRow(), 0, pc::video::kColumns - 1});
        }
        repaintNoticeRow_ = false;
        for (const Span& span : spans_) {
            if (span.row0 < topRow_ || span.row0 >= topRow_ + shownRows_) continue;
            for (int column = span.first0; column <= span.last0; ++column)
                PutCell(span.row0 - topRow_, column, current_.Character(column, span.row0),
                        current_.Attribute(column, span.row0));
        }
        spans_.clear();
        if (LINES > pc::video::kRows && (statusDirty_ || fullRedraw_)) {
            const std::string text = StatusLineText(statusInfo_, COLS);
            attron(A_REVERSE);
            mvaddstr(pc::video::kRows, 0, text.c_str());
            attroff(A_REVERSE);
        }
        if (help_) DrawHelp();
        if (!notice_.empty()) DrawNotice();
        if (const std::string& notice = shortNotices_.Showing(nowUs); !notice.empty()) DrawShortNotice(notice);
        statusDirty_ = false;
        fullRedraw_ = false;
        shown_ = current_;
        const int cursorRow = current_.cursorRow0 - topRow_;
        SetCursor(back_ == 0 && !help_ && current_.cursorVisible && cursorRow >= 0 && cursorRow < shownRows_);
        move(std::clamp(cursorRow, 0, shownRows_ - 1), current_.cursorColumn0);
        refresh();
    }

    // The kept rows, then the live screen under them, from `back_` rows above the live view's top.
    // Every cell is put at each draw: curses sends only those that changed.
    void DrawLookingBack() {
        const size_t kept = scrollback_.Size();
        const size_t top = MostBack() - back_;
        std::array<uint8_t, kRowBytes> row{};
        for (int r = 0; r < shownRows_; ++r) {
            const size_t index = top + static_cast<size_t>(r);
            const uint8_t* cells = current_.cells.data() + (index >= kept ? (index - kept) * kRowBytes : 0);
            if (index < kept) scrollback_.Read(index, row.data()), cells = row.data();
            for (int column = 0; column < pc::video::kColumns; ++column)
                PutCell(r, column, cells[column * 2], cells[column * 2 + 1]);
        }
        const std::string marker = ScrollbackMarker(back_, MostBack());
        attron(A_REVERSE | A_BOLD);
        mvaddnstr(0, std::max(0, pc::video::kColumns - static_cast<int>(marker.size())), marker.c_str(),
                  pc::video::kColumns);
        attroff(A_REVERSE | A_BOLD);
    }

    // The help in a box over the PC's screen, as tall as its lines.
    void DrawHelp() {
        const std::vector<std::string> lines = HelpLines(statusInfo_, BoardModeOn());
        const int width = std::min(COLS, pc::video::kColumns - 2);
        const int height = std::min(static_cast<int>(lines.size()) + 2, shownRows_);
        const int top = std::max(0, (shownRows_ - height) / 2), left = (COLS - width) / 2;
        attron(A_REVERSE);
        for (int r = 0; r < height; ++r) {
            std::string text = r == 0 || r == height - 1 || r - 1 >= static_cast<int>(lines.size())
                                   ? std::string()
                                   : "  " + lines[static_cast<size_t>(r - 1)];
            if (static_cast<int>(text.size()) > width) text.resize(static_cast<size_t>(width));
            text.resize(static_cast<size_t>(width), ' ');
            mvaddnstr(top + r, left, text.c_str(), width);
        }
        attroff(A_REVERSE);
    }

    void SetCursor(bool visible) {
        if (cursorShown_ == static_cast<int>(visible)) return;
        cursorShown_ = visible;
        curs_set(visible ? 1 : 0);
    }

    StatusSource status_;
    SCREEN* screen_ = nullptr;
    bool running_ = false;
    bool suspended_ = false;
    bool mouse_ = true;
    ColourSet colours_ = ColourSet::None;
    std::map<int, std::string> palette_;  // the entries we set, with what they held before
    std::array<std::array<CursesLook, 256>, 2> looks_{};  // [bright backgrounds][attribute]
    bool brightBackgrounds_ = false;  // the adapter's blink is off: bit 7 brightens the background

    TerminalInput input_;
    std::vector<InputEvent> events_;
    KeyQueue keys_;
    BellPacer bells_;
    PointerFeed pointer_;
    MouseReport lastReport_{};
    bool mouseSeen_ = false;  // the user's mouse has moved over the window
    Scrollback scrollback_;
    LookedScreen looked_;  // video memory at the last look for scrolls
    const uint8_t* video_ = nullptr;  // the shown buffer, as the last poll found it
    int lookedCursorRow_ = 0;  // the cursor's row at the last look
    size_t back_ = 0;  // how many rows above the live view's top the view begins; 0 the live screen
    bool help_ = false;
    Frame current_, shown_;
    Frame polled_;  // video memory as the last poll found it
    std::vector<Span> spans_;
    StatusInfo statusInfo_;
    std::string notice_;
    ShortNotices shortNotices_;
    bool repaintNoticeRow_ = false;  // a short notice came or went: the row under it is drawn again
    StatusInfo toldStatus_;  // the status as its changes were last told
    std::pair<std::string, std::string> title_;  // what a title is put between; empty: no titles
    std::string titleShown_;
    std::string programName_;
    int shownRows_ = pc::video::kRows;
    int topRow_ = 0;
    bool statusDirty_ = true;
    bool dirty_ = false;
    bool fullRedraw_ = true;
    int cursorShown_ = -1;
    uint64_t lastDrawUs_ = 0;
    uint64_t lastChangeUs_ = 0;  // when a poll last found video memory changed
    uint64_t busySinceUs_ = 0;  // when the PC last came back from a wait
    uint64_t waitsSeen_ = 0;
    bool burstEnded_ = false;  // the last change ended a burst: nothing more is coming
    uint64_t frameIntervalUs_ = kFrameIntervalUs;
    uint64_t nextPollUs_ = 0;
    uint64_t workAtLastLook_ = 0;  // the program's work count at the last look at video memory
    TerminalReads terminalReads_{kBusyReadIntervalUs};
    uint64_t nextStatusUs_ = 0;
};

std::unique_ptr<Presenter> presenter;

void OnRowsLeaving(const uint8_t* screen, int rows) { presenter->RowsLeaving(screen, rows); }

}  // namespace

bool StartPresenter(StatusSource status, const std::string& programName) {
    if (presenter) return presenter->Running();
    presenter = std::make_unique<Presenter>(std::move(status), programName);
    if (presenter->Start()) return true;
    presenter.reset();
    return false;
}

void StopPresenter() {
    if (!presenter) return;
    presenter->Stop();
    presenter.reset();
}

void SetScrollbackRows(size_t rows) { scrollbackRows = rows; }

bool PresenterRunning() { return presenter && presenter->Running(); }
void SuspendPresenter() {
    if (presenter) presenter->Suspend();
}
void UnsayPresenterHandOver() {
    if (presenter) presenter->UnsayHandOver();
}
void ResumePresenter() {
    if (presenter) presenter->Resume();
}
void ShowPresenterNotice(const std::string& text) {
    if (presenter) presenter->Notice(text);
}

ColourDepth TerminalColourDepth() {
    const char* colourTerm = std::getenv("COLORTERM");
    if (colourTerm && (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0))
        return ColourDepth::Direct;
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return ColourDepth::None;
    const int colours = tigetnum(const_cast<char*>("colors"));
    del_curterm(cur_term);
    if (colours >= 0x1000000) return ColourDepth::Direct;
    if (colours >= 256) return ColourDepth::Colours256;
    if (colours >= 16) return ColourDepth::Colours16;
    if (colours >= 8) return ColourDepth::Colours8;
    return ColourDepth::None;
}

}  // namespace host
