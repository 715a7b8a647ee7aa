#include "host/web/web_view.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "host/os/wait.h"
#include "host/settings.h"
#include "host/text/cp437.h"
#include "host/text/psf_font.h"
#include "host/view/key_queue.h"
#include "host/view/row_pack.h"
#include "host/view/scrollback.h"
#include "host/web/frame_codec.h"
#include "host/web/page.h"
#include "host/web/web_keys.h"
#include "host/web/web_server.h"
#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace host::web {
namespace {

constexpr uint64_t kBusyServiceIntervalUs = 10'000;  // the sockets, while the PC is too busy to wait
constexpr int kColumns = pc::video::kColumns;
constexpr int kRows = pc::video::kRows;
// The page shows the status line under the screen: the window has a row for it.
constexpr WindowSize kPageWindow{kColumns, kRows + 1};
constexpr uint8_t kReverse = 0x70;  // black on grey, the terminal's reverse
constexpr uint8_t kPlain = 0x07;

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
    const auto font = LoadFont(kDefaultFont, error);
    if (!font) return {};
    std::string rows;
    for (const auto& glyph : font->glyphs) rows.append(reinterpret_cast<const char*>(glyph.data()), glyph.size());
    return rows;
}


bool StartedInTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

uint8_t OverlayAttribute(OverlayLook look) { return look == OverlayLook::Plain ? kPlain : kReverse; }

class WebView final : public View {
public:
    WebView(const Settings& settings, std::string program)
        : settings_(settings), program_(std::move(program)),
          server_(Page(program_), {[this](std::string_view m) { OnMessage(m); }, [this] { OnConnected(); },
                                   [this] { return setup_; }}) {}
    ~WebView() override { Stop(); }

    bool Start() override {
        std::string error;
        const auto address = ParseListenAddress(settings_.view, error);
        if (!address) return Refuse("RILO_VIEW=" + settings_.view + ": " + error);
        if (!settings_.webCertificate.empty() || !settings_.webKey.empty()) {
            if (settings_.webCertificate.empty() || settings_.webKey.empty())
                return Refuse("RILO_WEB_CERT and RILO_WEB_KEY go together: set both, or neither");
            if (!tls_.Load(settings_.webCertificate, settings_.webKey, error)) return Refuse(error);
        }
        if (!server_.Listen(*address, &tls_, error)) return Refuse("RILO_VIEW=" + settings_.view + ": " + error);
        std::string fontError;
        const std::string glyphs = FontRows(fontError);
        if (glyphs.empty()) Tell(program_ + ": " + fontError + "; the page draws with a font of its own\n");
        std::array<char32_t, 256> unicode{};
        for (int c = 0; c < 256; ++c) unicode[static_cast<size_t>(c)] = Cp437ToUnicode(static_cast<uint8_t>(c));
        setup_ = EncodeSetup(glyphs, kGlyphHeight, unicode);
        monochrome_ = pc::CurrentConfig().monochrome;
        terminal_ = StartedInTerminal();
        // The address, token and all, as one line of its own, for a person or a script to take.
        Tell(server_.Url() + "\n");
        if (terminal_)
            WriteFully(STDOUT_FILENO, program_ + " shows its screen in a browser at the address above; Ctrl-C ends it.\n");
        running_ = true;
        WatchSockets();
        return true;
    }

    void Stop() override {
        if (!running_) return;
        server_.Flush(clock_);
        server_.Farewell(program_ + " has ended.");  // the page stops trying to come back
        for (int fd : watched_) UnwatchFd(fd);
        watched_.clear();
        running_ = false;
    }

    // The shell escape: it runs in the terminal the program was started from; the page is told.
    void Suspend(std::string_view comeBack) override {
        ownNotice_ = "The shell runs in " + program_ + "'s terminal: type exit there to come back";
        Show();
        server_.Flush(clock_);
        if (terminal_) WriteFully(STDOUT_FILENO, std::string(comeBack) + "\n");
    }

    void Resume() override {
        ownNotice_.clear();
        Show();
    }

    bool DrawsFrames() const override { return true; }
    WindowSize Window() const override { return kPageWindow; }
    bool TakeWindowChange() override { return false; }

    void Draw(const FrameModel& model) override {
        Frame next = model.screen;
        for (int r = 0; r < model.shownRows && !model.lookBack.empty(); ++r)
            std::copy_n(model.lookBack.data() + r * kRowBytes, kRowBytes, next.cells.data() + (model.topRow + r) * kRowBytes);
        for (const OverlayRun& run : model.overlay) {
            if (run.row0 < 0 || run.row0 >= kRows) continue;
            const std::string text = TextAsCp437(run.text);
            for (size_t i = 0; i < text.size() && run.column0 + static_cast<int>(i) < kColumns; ++i) {
                uint8_t* cell = next.cells.data() + (run.row0 * kColumns + run.column0 + static_cast<int>(i)) * 2;
                cell[0] = static_cast<uint8_t>(text[i]);
                cell[1] = OverlayAttribute(run.look);
            }
        }
        next.cursorVisible = model.cursorShown;
        next.cursorColumn0 = model.cursorColumn0;
        next.cursorRow0 = model.cursorRow0;
        if (model.statusChanged && !model.status.empty()) StatusLine(model.status);
        // Rows the PC moved up since the last draw: the page moves its own, and is sent the new ones.
        if (const int scrolled = RowsScrolledUp(drawn_.cells.data(), next.cells.data())) server_.NoteScroll(scrolled);
        drawn_ = next;
        Show();
    }

    void Tell(std::string_view notice) override { WriteFully(STDERR_FILENO, std::string(notice)); }
    void Ring() override { server_.Bell(); }
    bool Pointer() const override { return pc::CurrentConfig().mouse; }

    bool InputDue(uint64_t nowUs) override {
        clock_ = nowUs;
        const bool waited = pc::IdleWaits() != waitsSeen_;
        bool ready = false;
        for (int fd : watched_) ready = TakeFdReady(fd) || ready;
        return ready || waited || !heard_.empty() || nowUs >= lastServiceUs_ + kBusyServiceIntervalUs ||
               nowUs >= server_.NextDueUs();
    }

    void ReadInput(uint64_t nowUs, std::vector<InputEvent>& events) override {
        clock_ = nowUs;
        waitsSeen_ = pc::IdleWaits();
        lastServiceUs_ = nowUs;
        server_.Service(nowUs);
        WatchSockets();
        events.insert(events.end(), heard_.begin(), heard_.end());
        heard_.clear();
    }

    // The server's own times (a frame held back, a request's time running out) come as input's.
    uint64_t InputExpiresUs() const override { return server_.NextDueUs(); }
    void ExpireInput(uint64_t nowUs, std::vector<InputEvent>& events) override { ReadInput(nowUs, events); }

private:
    bool Refuse(const std::string& why) {
        Tell(program_ + ": " + why + "\n");
        return false;
    }

    // The page is sent what was last drawn, with the view's own notice over it.
    void Show() {
        Frame shown = drawn_;
        if (!ownNotice_.empty())
            DrawBox(shown, {ownNotice_}, std::min<int>(static_cast<int>(ownNotice_.size()) + 4, kColumns), kReverse);
        server_.SetFrame(shown, monochrome_);
        server_.Service(clock_);
        WatchSockets();
    }

    void StatusLine(const std::string& text) {
        server_.SetStatus(text);
        if (terminal_ && text != toldStatus_) WriteFully(STDOUT_FILENO, text + "\n");
        toldStatus_ = text;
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
    }

    // The page is heard whenever the server is moved on (a draw moves it too): what it said
    // waits here for the presenter's next read.
    void Emit(const InputEvent& event) { heard_.push_back(event); }

    void OnMessage(std::string_view text) {
        const PageMessage m = ParsePageMessage(text);
        switch (m.kind) {
        case PageMessage::Kind::Key: {
            const KeyAction action =
                ActionForKey({m.code, m.key, (m.modifiers & 1) != 0, (m.modifiers & 2) != 0, (m.modifiers & 4) != 0});
            if (action.key) Key(*action.key);
            if (!action.text.empty()) TypeText(action.text);
            break;
        }
        case PageMessage::Kind::Text: TypeText(m.text); break;
        case PageMessage::Kind::Pointer:
            Emit(MouseReport{std::clamp(m.column0, 0, kColumns - 1), std::clamp(m.row0, 0, kRows - 1),
                             static_cast<uint16_t>(m.buttons & 7)});
            break;
        case PageMessage::Kind::Wheel: Emit(MouseReport{0, 0, 0, m.wheel}); break;
        case PageMessage::Kind::Unknown: break;
        }
    }

    void TypeText(std::string_view utf8) {
        for (char c : TextAsCp437(utf8)) Key(KeyForByte(static_cast<uint8_t>(c)));
    }

    // Alt-J needs a terminal to run the shell in; without one the page is told, and the key
    // after puts the notice away, as the terminal's notices go.
    void Key(const BiosKey& key) {
        if (!ownNotice_.empty()) {
            ownNotice_.clear();
            Show();
            if (key != kAltXKey) return;
        }
        if (key == kAltJKey && !terminal_) {
            ownNotice_ = "No terminal to run the shell in: start " + program_ + " from one for Alt-J";
            Show();
            return;
        }
        Emit(key);
    }

    Settings settings_;
    std::string program_;
    TlsContext tls_;
    WebServer server_;
    std::string setup_;
    bool running_ = false, terminal_ = false, monochrome_ = false;
    Frame drawn_;
    std::string ownNotice_;  // the view's own, over what the presenter drew
    std::string toldStatus_;
    std::vector<InputEvent> heard_;  // the page's input since the presenter last read it
    std::vector<pollfd> fds_;
    std::vector<int> watched_;
    uint64_t clock_ = 0, waitsSeen_ = 0, lastServiceUs_ = 0;
};

}  // namespace

std::unique_ptr<View> MakeWebView(const Settings& settings, const std::string& program) {
    return std::make_unique<WebView>(settings, program);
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

