#include "host/view/curses/curses_view.h"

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
#include <string_view>
#include <vector>

#include "host/os/signals.h"
#include "host/os/wait.h"
#include "host/text/cp437.h"
#include "host/view/colours.h"
#include "host/view/frame.h"
#include "host/view/key_queue.h"
#include "host/view/row_pack.h"
#include "pc/machine.h"
#include "pc/video.h"

// terminfo's own calls, last: its capability macros would shadow ordinary names above.
#include <term.h>
#undef buttons
#undef columns
#undef lines

namespace host {

namespace {

// The user's terminal is read when the idle wait saw it readable, and while the PC is too busy
// to wait at least this often: a key typed while the host floods reaches it within a few ms.
constexpr uint64_t kBusyReadIntervalUs = 1'000;
// How long the terminal may take to tell its palette at the start.
constexpr int kPaletteAnswerMs = 500;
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

}  // namespace

struct CursesView::Curses {
    SCREEN* screen = nullptr;
    ColourSet colours = ColourSet::None;
    std::array<std::array<CursesLook, 256>, 2> looks{};  // [bright backgrounds][attribute]
};

CursesView::CursesView() : TerminalView(kBusyReadIntervalUs), curses_(std::make_unique<Curses>()) {}
CursesView::~CursesView() { Stop(); }

bool CursesView::Start() {
    if (running_) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    if (!CursesCanDrive()) return false;
    struct termios startModes;
    tcgetattr(STDIN_FILENO, &startModes);
    UseUtf8();
    WatchWindowChanges();  // before curses starts, so that it leaves window changes to us
    curses_->screen = newterm(nullptr, stdout, stdin);
    if (!curses_->screen) {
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
    // Keys are read by the view, not by curses: a refresh neither polls for them line by line (a
    // system call each, and a write for what came before) nor stops short for them.
    typeahead(-1);
    mouse_ = pc::CurrentConfig().mouse;
    title_ = TitleBrackets();
    ChooseLooks();
    ArmCrashReset(CrashReset(GiveBackModes()), startModes);
    running_ = true;
    Enter();
    WatchFd(STDIN_FILENO);
    return true;
}

void CursesView::Stop() {
    if (!running_) return;
    UnwatchFd(STDIN_FILENO);
    if (!suspended_) Leave();
    running_ = false;
    suspended_ = false;
    delscreen(curses_->screen);
    curses_->screen = nullptr;
    DisarmCrashReset();
    UnwatchWindowChanges();
}

void CursesView::Suspend(std::string_view comeBack) {
    if (!running_ || suspended_) return;
    Leave();
    suspended_ = true;
    // The command interpreter starts on a clear screen, as on the PC, told how to come back.
    if (const char* clear = Capability("clear")) WriteAll(WithoutPadding(clear));
    WriteAll(std::string(comeBack) + "\r\n");
}

void CursesView::UnsayComeBack() {
    if (!suspended_) return;
    if (const char* clear = Capability("clear")) WriteAll(WithoutPadding(clear));
}

void CursesView::SetTitle(std::string_view title) {
    if (title_.first.empty() || !running_ || suspended_) return;
    WriteAll(title_.first + std::string(title) + title_.second);
}

void CursesView::Resume() {
    if (!running_ || !suspended_) return;
    suspended_ = false;
    reset_prog_mode();
    Enter();
}

// Puts the terminal into the view's modes, for everything to be drawn again.
void CursesView::Enter() {
    refresh();
    if (mouse_) WriteAll(kMouseOn);
    if (!title_.first.empty()) WriteAll(kTitlePush);
    if (!palette_.empty())
        for (int i = 0; i < kPaletteCount; ++i) WriteAll(PaletteSetting(kPaletteFirst + i, RgbText(VgaColour(i))));
    cursorShown_ = -1;
    ForgetInput();
    Resize();
}

// Gives the terminal back as it was before the start.
void CursesView::Leave() {
    def_prog_mode();
    WriteAll(GiveBackModes());
    endwin();
}

// What undoes our modes that curses does not know of: the mouse reports and the palette entries
// we set, back to what the terminal said they held.
std::string CursesView::GiveBackModes() const {
    std::string out = mouse_ ? std::string(kMouseOff) : std::string();
    if (!title_.first.empty()) out += kTitlePop;
    for (const auto& [index, colour] : palette_) out += PaletteSetting(index, colour);
    return out;
}

namespace {

ColourSet ChooseColours(std::map<int, std::string>& palette) {
    if (!has_colors() || start_color() != OK) return ColourSet::None;
    if (COLORS >= 0x1000000 && COLOR_PAIRS >= 129) return ColourSet::Direct;
    if (COLORS >= 256 && COLOR_PAIRS >= 129 && can_change_color() && !(palette = AskPalette()).empty())
        return ColourSet::Redefined;
    if (COLORS >= 256 && COLOR_PAIRS >= 129) return ColourSet::Xterm256;
    if (COLORS >= 16 && COLOR_PAIRS >= 129) return ColourSet::Ansi16;
    return ColourSet::Ansi8;
}

}  // namespace

void CursesView::ChooseLooks() {
    // A monochrome adapter: its looks in the terminal's own colours, no palette touched.
    ColourSet& colours = curses_->colours;
    colours = pc::CurrentConfig().monochrome ? ColourSet::Mono : ChooseColours(palette_);
    const int pairs = colours == ColourSet::Mono || colours == ColourSet::None ? 0 : COLOR_PAIRS;
    for (const bool bright : {false, true}) {  // the adapter's blink on, and off (iCE colours)
        for (int attribute = 0; attribute < 256; ++attribute) {
            const CellLook look = AttributeLook(colours, static_cast<uint8_t>(attribute), pairs, bright);
            curses_->looks[bright][attribute] = {
                (look.underline ? A_UNDERLINE : A_NORMAL) | (look.bold ? A_BOLD : A_NORMAL) |
                    (look.reverse ? A_REVERSE : A_NORMAL) | (look.blink ? A_BLINK : A_NORMAL),
                look.pair, look.blank};
        }
    }
    if (pairs == 0) return;
    for (int fg = 0; fg < PairForegrounds(colours); ++fg)
        for (int bg = 0; bg < 16; ++bg)
            if (const int pair = PairOf(colours, fg, bg); pair == 0)
                assume_default_colors(TerminalColour(colours, fg), TerminalColour(colours, bg));
            else if (pair < pairs)
                init_extended_pair(pair, TerminalColour(colours, fg), TerminalColour(colours, bg));
}

WindowSize CursesView::Window() const { return {COLS, LINES}; }

bool CursesView::TakeWindowChange() {
    if (!host::TakeWindowChange()) return false;
    Resize();
    return true;
}

void CursesView::Resize() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
}

void CursesView::Ring() { beep(); }

void CursesView::PutCell(int row, int column, uint8_t character, uint8_t attribute) {
    const CursesLook& look = curses_->looks[brightBackgrounds_][attribute];
    wchar_t glyph[2] = {static_cast<wchar_t>(look.blank ? U' ' : Cp437ToUnicode(character)), 0};
    cchar_t cell;
    setcchar(&cell, glyph, look.attrs, 0, &look.pair);  // the pair travels in opts: pairs above 255
    mvadd_wch(row, column, &cell);
}

// The PC's rows the window shows: while looking back every cell (curses sends only those that
// changed), else all rows again or the runs that changed since the last draw.
void CursesView::PutScreen(const FrameModel& frame) {
    if (!frame.lookBack.empty()) {
        for (int r = 0; r < frame.shownRows; ++r) {
            const uint8_t* cells = frame.lookBack.data() + static_cast<size_t>(r) * kRowBytes;
            for (int column = 0; column < pc::video::kColumns; ++column)
                PutCell(r, column, cells[column * 2], cells[column * 2 + 1]);
        }
        return;
    }
    if (frame.whole)
        for (int row = 0; row < pc::video::kRows; ++row) spans_.push_back({row, 0, pc::video::kColumns - 1});
    else
        DiffFrames(shown_, frame.screen, spans_);
    if (!frame.whole && frame.repaintRow0 >= 0) spans_.push_back({frame.repaintRow0, 0, pc::video::kColumns - 1});
    for (const Span& span : spans_) {
        if (span.row0 < frame.topRow || span.row0 >= frame.topRow + frame.shownRows) continue;
        for (int column = span.first0; column <= span.last0; ++column)
            PutCell(span.row0 - frame.topRow, column, frame.screen.Character(column, span.row0),
                    frame.screen.Attribute(column, span.row0));
    }
    spans_.clear();
}

void CursesView::Draw(const FrameModel& frame) {
    brightBackgrounds_ = frame.brightBackgrounds;
    if (frame.whole) {
        clearok(curscr, TRUE);
        erase();
    }
    if (frame.shownRows > 0) PutScreen(frame);
    if (!frame.status.empty() && frame.statusChanged) {
        attron(A_REVERSE);
        mvaddstr(pc::video::kRows, 0, frame.status.c_str());
        attroff(A_REVERSE);
    }
    for (const OverlayRun& run : frame.overlay) {
        const attr_t attrs = run.look == OverlayLook::Plain     ? A_NORMAL
                             : run.look == OverlayLook::Reverse ? A_REVERSE
                                                                : A_REVERSE | A_BOLD;
        attron(attrs);
        mvaddnstr(run.row0, run.column0, run.text.c_str(), static_cast<int>(run.text.size()));
        attroff(attrs);
    }
    shown_ = frame.screen;
    SetCursor(frame.cursorShown);
    if (frame.shownRows > 0) move(frame.cursorRow0, frame.cursorColumn0);
    refresh();
}

void CursesView::SetCursor(bool visible) {
    if (cursorShown_ == static_cast<int>(visible)) return;
    cursorShown_ = visible;
    curs_set(visible ? 1 : 0);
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
