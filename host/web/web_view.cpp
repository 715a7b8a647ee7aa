#include "host/web/web_view.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>

#include "host/board_keys.h"
#include "host/boot.h"
#include "host/cp437.h"
#include "host/line_capture.h"
#include "host/present_boot.h"
#include "host/present_keys.h"
#include "host/present_pointer.h"
#include "host/present_scrollback.h"
#include "host/present_view.h"
#include "host/settings.h"
#include "host/web/frame_codec.h"
#include "host/web/page.h"
#include "host/web/web_keys.h"
#include "host/web/web_server.h"
#include "pc/cpu.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/speaker.h"
#include "pc/video.h"
#include "tools/riloscreen/font.h"

namespace host::web {
namespace {

constexpr uint64_t kPollIntervalUs = 1'000;  // how often video memory is looked at
constexpr uint64_t kBusyServiceIntervalUs = 10'000;  // the sockets, while the PC is too busy to wait
constexpr uint64_t kStatusIntervalUs = 250'000;
constexpr long kWheelRows = 3;
constexpr uint8_t kOverlayAttribute = 0x70;  // black on grey, the terminal's reverse
constexpr int kColumns = pc::video::kColumns;
constexpr int kRows = pc::video::kRows;

// Decodes the UTF-8 character at `p`; U+FFFD for a broken one.
char32_t NextCodePoint(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || length > text.size()) {
        text.remove_prefix(1);
        return U'\uFFFD';
    }
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            text.remove_prefix(i);
            return U'\uFFFD';
        }
        cp = cp << 6 | (next & 0x3F);
    }
    text.remove_prefix(length);
    return cp;
}

// The glyph rows of the PC's font, as the page draws them; empty where the font is missing.
std::string FontRows(std::string& error) {
    const auto font = riloscreen::LoadFont(riloscreen::kDefaultFont, error);
    if (!font) return {};
    std::string rows;
    for (const auto& glyph : font->glyphs) rows.append(reinterpret_cast<const char*>(glyph.data()), glyph.size());
    return rows;
}

bool StartedInTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

class WebView final : public pc::Device {
public:
    WebView(StatusSource status, std::string program, size_t scrollbackRows)
        : status_(std::move(status)), program_(std::move(program)), scrollback_(scrollbackRows),
          server_(Page(program_), {[this](std::string_view m) { OnMessage(m); }, [this] { OnConnected(); },
                                   [this] { return setup_; }}) {}

    bool Start(const Settings& settings) {
        std::string error;
        const auto address = ParseListenAddress(settings.view, error);
        if (!address) return Refuse("RILO_VIEW=" + settings.view + ": " + error);
        if (!settings.webCertificate.empty() || !settings.webKey.empty()) {
            if (settings.webCertificate.empty() || settings.webKey.empty())
                return Refuse("RILO_WEB_CERT and RILO_WEB_KEY go together: set both, or neither");
            if (!tls_.Load(settings.webCertificate, settings.webKey, error)) return Refuse(error);
        }
        if (!server_.Listen(*address, &tls_, error)) return Refuse("RILO_VIEW=" + settings.view + ": " + error);
        std::string fontError;
        const std::string glyphs = FontRows(fontError);
        if (glyphs.empty()) Tell(program_ + ": " + fontError + "; the page draws with a font of its own\n");
        std::array<char32_t, 256> unicode{};
        for (int c = 0; c < 256; ++c) unicode[static_cast<size_t>(c)] = Cp437ToUnicode(static_cast<uint8_t>(c));
        setup_ = EncodeSetup(glyphs, riloscreen::kGlyphHeight, unicode);
        mouse_ = pc::CurrentConfig().mouse;
        monochrome_ = pc::CurrentConfig().monochrome;
        bells_ = BellPacer(pc::speaker::BellCount());
        hadCarrier_ = status_ && status_().carrier;
        terminal_ = StartedInTerminal();
        // The address, token and all, as one line of its own, for a person or a script to take.
        Tell(server_.Url() + "\n");
        if (terminal_)
            WriteFully(STDOUT_FILENO, program_ + " shows its screen in a browser at the address above; Ctrl-C ends it.\n");
        pc::AttachDevice(this);
        running_ = true;
        WatchSockets();
        return true;
    }

    void Stop() {
        if (!running_) return;
        server_.Flush(clock_);
        for (int fd : watched_) UnwatchFd(fd);
        watched_.clear();
        pc::DetachDevice(this);
        running_ = false;
    }

    // The shell escape: it runs in the terminal the program was started from; the page is told.
    void Suspend() {
        suspended_ = true;
        Notice("The shell runs in " + program_ + "'s terminal: type exit there to come back");
        LookAtScreen(clock_);
        server_.Flush(clock_);
        if (terminal_) WriteFully(STDOUT_FILENO, "Type exit to return\n");
    }

    void Resume() {
        suspended_ = false;
        notice_.clear();
        nextPollUs_ = 0;
    }

    void Notice(const std::string& text) {
        notice_ = text;
        overlayChanged_ = true;
    }

    bool Running() const { return running_; }

    bool Tick(uint64_t nowUs) override {
        clock_ = nowUs;
        if (suspended_) return false;
        // What the page said counts as work, so the program's loop makes a whole pass (its mouse
        // read too) before the PC may sleep again; heard just before a sleep, it is counted here.
        bool did = FeedBiosKeyboard(keys_) || TakeHeard();
        const bool waited = pc::IdleWaits() != waitsSeen_;
        if (waited || nowUs >= lastServiceUs_ + kBusyServiceIntervalUs || nowUs >= serverDueUs_) {
            waitsSeen_ = pc::IdleWaits();
            lastServiceUs_ = nowUs;
            Service(nowUs);
            did = TakeHeard() || did;
        }
        if (bells_.Ring(pc::speaker::BellCount(), nowUs)) server_.Bell(), serverDueUs_ = 0;
        if (pointer_.NextDueUs() <= nowUs)
            if (const auto report = pointer_.Due(nowUs)) ToDriver(*report), did = true;
        if (nowUs >= nextPollUs_) {
            nextPollUs_ = nowUs + kPollIntervalUs;
            LookAtScreen(nowUs);
        }
        if (nowUs >= nextStatusUs_ && status_) {
            nextStatusUs_ = nowUs + kStatusIntervalUs;
            RefreshStatus();
        }
        return did;
    }

    uint64_t NextDueUs() const override {
        if (suspended_) return UINT64_MAX;
        if (heard_ || (!keys_.Empty() && pc::keyboard::Room() > 0)) return 0;
        return std::min({serverDueUs_, pointer_.NextDueUs(), status_ ? nextStatusUs_ : UINT64_MAX});
    }

    // The last screen of a burst reaches the page before the PC sleeps.
    void BeforeWait(uint64_t nowUs) override {
        if (suspended_) return;
        clock_ = nowUs;
        if (pc::LastWorkTouch() != workAtLastLook_) LookAtScreen(nowUs);
        Service(nowUs);
    }

    void RowsLeaving(const uint8_t* screen, int rows) {
        server_.NoteScroll(rows);
        if (scrollback_.Capacity() == 0 || suspended_) return;
        for (int row = 0; row < rows; ++row) scrollback_.Add(screen + row * kRowBytes);
        if (back_ > 0) back_ = std::min(back_ + static_cast<size_t>(rows), scrollback_.Size());  // the view stays put
    }

private:
    bool Refuse(const std::string& why) {
        Tell(program_ + ": " + why + "\n");
        return false;
    }

    static void Tell(const std::string& line) { WriteFully(STDERR_FILENO, line); }

    void Service(uint64_t nowUs) {
        server_.Service(nowUs);
        serverDueUs_ = server_.NextDueUs();
        WatchSockets();
    }

    bool TakeHeard() {
        const bool heard = heard_;
        heard_ = false;
        return heard;
    }

    // The poll set follows the server's descriptors and what each waits for.
    void WatchSockets() {
        fds_.clear();
        server_.PollFds(fds_);
        for (int fd : watched_)
            if (std::none_of(fds_.begin(), fds_.end(), [fd](const pollfd& p) { return p.fd == fd; })) UnwatchFd(fd);
        watched_.clear();
        for (const pollfd& p : fds_) WatchFd(p.fd, p.events), watched_.push_back(p.fd);
    }

    void OnConnected() {
        if (terminal_) WriteFully(STDOUT_FILENO, "A page shows the screen.\n");
        nextPollUs_ = 0;
    }

    void RefreshStatus() {
        StatusInfo info = status_();
        // The far end hung up: said over the screen, as the terminal does.
        if (hadCarrier_ && !info.carrier && !info.tellsHangUp) Notice(kConnectionClosedNotice);
        hadCarrier_ = info.carrier;
        if (info == statusInfo_ && !statusInfo_.port.empty()) return;
        statusInfo_ = std::move(info);
        const std::string line = StatusLineText(statusInfo_, kColumns);
        server_.SetStatus(line);
        serverDueUs_ = 0;
        if (terminal_) WriteFully(STDOUT_FILENO, line + "\n");
        overlayChanged_ = help_;
    }

    void LookAtScreen(uint64_t) {
        workAtLastLook_ = pc::LastWorkTouch();
        CaptureFrame(polled_, pointerSeen_);
        if (polled_ == live_ && !overlayChanged_) return;
        live_ = polled_;
        overlayChanged_ = false;
        Frame shown = live_;
        if (back_ > 0) ComposeLookBack(shown);
        if (help_) DrawBox(shown, HelpLines(statusInfo_), kColumns - 2, kOverlayAttribute);
        if (!notice_.empty())
            DrawBox(shown, {notice_}, std::min<int>(static_cast<int>(notice_.size()) + 4, kColumns), kOverlayAttribute);
        server_.SetFrame(shown, monochrome_);
        serverDueUs_ = server_.NextDueUs();
    }

    // The kept rows, then the live screen under them, from `back_` rows above its top.
    void ComposeLookBack(Frame& shown) const {
        const size_t kept = scrollback_.Size();
        const size_t top = kept - back_;
        for (int r = 0; r < kRows; ++r) {
            const size_t index = top + static_cast<size_t>(r);
            uint8_t* row = shown.cells.data() + r * kRowBytes;
            if (index < kept)
                scrollback_.Read(index, row);
            else
                std::copy_n(live_.cells.data() + (index - kept) * kRowBytes, kRowBytes, row);
        }
        const std::string marker = TextAsCp437(ScrollbackMarker(back_, kept));
        const int at = std::max(0, kColumns - static_cast<int>(marker.size()));
        for (size_t i = 0; i < marker.size() && at + static_cast<int>(i) < kColumns; ++i) {
            shown.cells[(at + i) * 2] = static_cast<uint8_t>(marker[i]);
            shown.cells[(at + i) * 2 + 1] = kOverlayAttribute | 0x08;
        }
        shown.cursorVisible = false;
    }

    void LookBack(long rows) {
        const long back = std::clamp(static_cast<long>(back_) + rows, 0L, static_cast<long>(scrollback_.Size()));
        if (static_cast<size_t>(back) == back_) return;
        back_ = static_cast<size_t>(back);
        overlayChanged_ = true;
    }

    void OnMessage(std::string_view text) {
        // The program must have its turn before the PC sleeps, or a press and its release could
        // both come and go while it sleeps.
        heard_ = true;
        const PageMessage m = ParsePageMessage(text);
        switch (m.kind) {
        case PageMessage::Kind::Key: {
            const KeyAction action =
                ActionForKey({m.code, m.key, (m.modifiers & 1) != 0, (m.modifiers & 2) != 0, (m.modifiers & 4) != 0});
            if (action.key) TakeKey(*action.key);
            if (!action.text.empty()) TypeText(action.text);
            break;
        }
        case PageMessage::Kind::Text: TypeText(m.text); break;
        case PageMessage::Kind::Pointer: Point(m); break;
        case PageMessage::Kind::Wheel:
            if (notice_.empty() && !help_) LookBack(-m.wheel * kWheelRows);
            break;
        case PageMessage::Kind::Unknown: break;
        }
        nextPollUs_ = 0;  // what the key did shows at the next look
    }

    void TypeText(std::string_view utf8) {
        for (char c : TextAsCp437(utf8)) TakeKey(KeyForByte(static_cast<uint8_t>(c)));
    }

    // The terminal's rules for a key: over the help, a notice or the look back a key closes it and
    // goes no further (Alt-X still leaves); PgUp and PgDn look back; Alt-C and Alt-H are the
    // capture and the help; Alt-J needs a terminal to run the shell in.
    void TakeKey(const BiosKey& key) {
        if (!notice_.empty() || help_) {
            notice_.clear();
            help_ = false;
            overlayChanged_ = true;
            if (key == kAltXKey) keys_.Add(key);
            return;
        }
        const long page = kRows - 1;
        // In board mode PgUp and PgDn are the board's; Shift-PgUp and Shift-PgDn look back.
        if (key.character == 0 && (!BoardModeOn() || key.shifted)) {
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
            if (!failed.empty()) Notice(failed);
            nextStatusUs_ = 0;
            return;
        }
        if (key == kAltHKey) {
            help_ = true;
            overlayChanged_ = true;
            if (status_) statusInfo_ = status_();
            return;
        }
        if (key == kAltJKey && !terminal_)
            return Notice("No terminal to run the shell in: start " + program_ + " from one for Alt-J");
        QueueKey(keys_, key);  // in board mode, a board's key as the characters it sends
    }

    void Point(const PageMessage& m) {
        if (!mouse_ || back_ > 0 || help_) return;
        pointerSeen_ = true;
        const MouseReport report{std::clamp(m.column0, 0, kColumns - 1), std::clamp(m.row0, 0, kRows - 1),
                                 static_cast<uint16_t>(m.buttons & 7)};
        if (const auto now = pointer_.Report(report, clock_)) ToDriver(*now);
    }

    static void ToDriver(const MouseReport& report) {
        pc::mouse::SetPosition(report.column0 * 8, report.row0 * 8);
        pc::mouse::SetButtons(report.buttons);
    }

    StatusSource status_;
    std::string program_;
    Scrollback scrollback_;
    TlsContext tls_;
    WebServer server_;
    std::string setup_;
    bool running_ = false, suspended_ = false, terminal_ = false, mouse_ = true, monochrome_ = false;
    KeyQueue keys_;
    BellPacer bells_;
    PointerFeed pointer_;
    Frame polled_, live_;
    bool overlayChanged_ = true, help_ = false;
    bool heard_ = false;  // the page said something since the last tick
    bool pointerSeen_ = false;  // the page's pointer has been over the screen: the PC's pointer shows
    std::string notice_;
    size_t back_ = 0;
    StatusInfo statusInfo_;
    bool hadCarrier_ = false;
    std::vector<pollfd> fds_;
    std::vector<int> watched_;
    uint64_t serverDueUs_ = UINT64_MAX;
    uint64_t clock_ = 0, waitsSeen_ = 0, lastServiceUs_ = 0, nextPollUs_ = 0, nextStatusUs_ = 0, workAtLastLook_ = 0;
};

std::unique_ptr<WebView> view;
std::string programName;

void OnRowsLeaving(const uint8_t* screen, int rows) {
    if (view) view->RowsLeaving(screen, rows);
}

bool StartView(const Settings& settings, StatusSource status) {
    view = std::make_unique<WebView>(std::move(status), programName, settings.scrollbackRows);
    if (!view->Start(settings)) {
        view.reset();
        return false;
    }
    pc::video::SetRowsLeavingWatcher(OnRowsLeaving);
    return true;
}

void StopView() {
    if (!view) return;
    pc::video::SetRowsLeavingWatcher(nullptr);
    view->Stop();
    view.reset();
}

}  // namespace

void InstallWebView(const std::string& program) {
    programName = program;
    SetOtherView({StartView, StopView, [] { view->Suspend(); }, [] { view->Resume(); },
                  [](const std::string& text) { view->Notice(text); }, [] { return view && view->Running(); }});
}

PageMessage ParsePageMessage(std::string_view message) {
    PageMessage m;
    if (message.empty()) return m;
    const char kind = message[0];
    std::string_view rest = message.substr(1);
    auto number = [&rest](int& out) {
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), out);
        if (ec != std::errc()) return false;
        rest.remove_prefix(static_cast<size_t>(end - rest.data()));
        if (!rest.empty() && rest[0] == ',') rest.remove_prefix(1);
        return true;
    };
    switch (kind) {
    case 'k': {  // k<modifiers> <code> <key>; the key may itself be a blank
        const size_t first = rest.find(' ');
        if (first == std::string_view::npos) return m;
        const size_t second = rest.find(' ', first + 1);
        if (second == std::string_view::npos) return m;
        int modifiers = 0;
        const auto digits = rest.substr(0, first);
        if (std::from_chars(digits.data(), digits.data() + digits.size(), modifiers).ptr != digits.data() + digits.size())
            return m;
        m.modifiers = modifiers & 7;
        m.code = rest.substr(first + 1, second - first - 1);
        m.key = rest.substr(second + 1);
        m.kind = PageMessage::Kind::Key;
        return m;
    }
    case 't':
        m.text = rest;
        m.kind = PageMessage::Kind::Text;
        return m;
    case 'm':
        if (number(m.column0) && number(m.row0) && number(m.buttons) && rest.empty()) m.kind = PageMessage::Kind::Pointer;
        return m;
    case 'w':
        if (number(m.wheel) && rest.empty() && (m.wheel == 1 || m.wheel == -1)) m.kind = PageMessage::Kind::Wheel;
        return m;
    default: return m;
    }
}

std::string TextAsCp437(std::string_view utf8) {
    std::string out;
    bool afterCr = false;
    while (!utf8.empty()) {
        const char32_t cp = NextCodePoint(utf8);
        const bool lf = cp == U'\n';
        if (lf && afterCr) {  // CR LF is one line break
            afterCr = false;
            continue;
        }
        afterCr = cp == U'\r';
        if (lf || afterCr) {
            out += '\r';
            continue;
        }
        if (const auto byte = UnicodeToCp437(cp)) out += static_cast<char>(*byte);
    }
    return out;
}

void DrawBox(Frame& frame, const std::vector<std::string>& lines, int width, uint8_t attribute) {
    width = std::clamp(width, 1, kColumns);
    const int height = std::min(static_cast<int>(lines.size()) + 2, kRows);
    const int top = (kRows - height) / 2, left = (kColumns - width) / 2;
    for (int r = 0; r < height; ++r) {
        std::string text;
        if (r > 0 && r - 1 < static_cast<int>(lines.size())) text = "  " + TextAsCp437(lines[static_cast<size_t>(r - 1)]);
        text.resize(static_cast<size_t>(width), ' ');
        for (int c = 0; c < width; ++c) {
            uint8_t* cell = frame.cells.data() + ((top + r) * kColumns + left + c) * 2;
            cell[0] = static_cast<uint8_t>(text[static_cast<size_t>(c)]);
            cell[1] = attribute;
        }
    }
}

}  // namespace host::web
