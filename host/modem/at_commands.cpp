#include "host/modem/at_commands.h"

#include <cctype>

namespace host::modem {
namespace {

constexpr const char* kIdentity = "RiloComm modem";

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* ResultWords(Result result) {
    switch (result) {
    case Result::Ok: return "OK";
    case Result::Connect: return "CONNECT";
    case Result::Ring: return "RING";
    case Result::NoCarrier: return "NO CARRIER";
    case Result::Error: return "ERROR";
    case Result::Busy: return "BUSY";
    case Result::NoAnswer: return "NO ANSWER";
    }
    return "ERROR";
}

namespace {

// Reads the commands of one line, one at a time; blanks between them are passed over.
class Commands {
public:
    explicit Commands(std::string_view text) : text_(text) {}
    bool AtEnd() {
        SkipBlanks();
        return i_ >= text_.size();
    }
    char Next() { return AtEnd() ? '\0' : Upper(text_[i_++]); }
    bool Peek(char c) { return !AtEnd() && Upper(text_[i_]) == c; }
    // A command's number: none given is 0; -1 for one past 255.
    int Number() {
        SkipBlanks();
        int n = 0;
        while (i_ < text_.size() && IsDigit(text_[i_])) {
            n = n * 10 + (text_[i_++] - '0');
            if (n > 255) n = 256;
        }
        return n > 255 ? -1 : n;
    }
    bool NumberFollows() {
        SkipBlanks();
        return i_ < text_.size() && IsDigit(text_[i_]);
    }
    std::string_view Rest() {
        const std::string_view rest = text_.substr(i_);
        i_ = text_.size();
        return rest;
    }

private:
    void SkipBlanks() {
        while (i_ < text_.size() && text_[i_] == ' ') ++i_;
    }
    std::string_view text_;
    size_t i_ = 0;
};

std::string Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// The number after D: a tone or pulse modifier written straight after the D is dropped, unless
// the number itself begins there (ATDtcp:..., ATDtelnet:...).
std::string DialNumber(std::string_view rest) {
    const auto startsWith = [&](std::string_view word) {
        if (rest.size() < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (Upper(rest[i]) != Upper(word[i])) return false;
        return true;
    };
    if (!rest.empty() && (Upper(rest[0]) == 'T' || Upper(rest[0]) == 'P') && !startsWith("tcp:") &&
        !startsWith("telnet:"))
        rest.remove_prefix(1);
    return Trim(rest);
}

// A switch command (E, V, Q, &C): 0 or 1.
bool Switch(Commands& c, bool& to) {
    const int n = c.Number();
    if (n != 0 && n != 1) return false;
    to = n == 1;
    return true;
}

}  // namespace

Settings FactorySettings() {
    Settings s;
    s.s[kEscapeChar] = '+';
    s.s[kCarriageReturn] = '\r';
    s.s[kLineFeed] = '\n';
    s.s[kBackspace] = '\b';
    s.s[6] = 2;  // wait for dial tone, as Hayes has it; nothing here waits on it
    s.s[kCarrierWait] = 50;
    s.s[kGuardTime] = 50;
    return s;
}

std::string ResultText(Result result, const Settings& settings, uint32_t bitsPerSecond) {
    if (settings.quiet) return {};
    // Below X3 a busy or silent far end is told as no carrier, as on the modems of the time.
    if (settings.resultSet < 3 && (result == Result::Busy || result == Result::NoAnswer)) result = Result::NoCarrier;
    const char cr = static_cast<char>(settings.s[kCarriageReturn]);
    if (!settings.verbose) return std::to_string(static_cast<int>(result)) + cr;
    std::string words = ResultWords(result);
    if (result == Result::Connect && settings.resultSet >= 1) words += " " + std::to_string(bitsPerSecond);
    return InfoText(words, settings);
}

std::string InfoText(std::string_view line, const Settings& settings) {
    const char cr = static_cast<char>(settings.s[kCarriageReturn]), lf = static_cast<char>(settings.s[kLineFeed]);
    if (!settings.verbose) return std::string(line) + cr + lf;
    return std::string{cr, lf} + std::string(line) + cr + lf;
}

namespace {

// Sn? tells register n, Sn=v sets it.
bool SRegister(Commands& c, Settings& settings, Outcome& out) {
    if (!c.NumberFollows()) return false;
    const int n = c.Number();
    if (n < 0) return false;
    if (c.Peek('?')) {
        c.Next();
        const int v = settings.s[n];
        const char digits[4] = {static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10),
                                static_cast<char>('0' + v % 10), '\0'};
        out.info.push_back(digits);
        return true;
    }
    if (!c.Peek('=')) return false;
    c.Next();
    const int v = c.Number();
    if (v < 0) return false;
    settings.s[n] = static_cast<uint8_t>(v);
    return true;
}

// &F, &C and &D.
bool Ampersand(Commands& c, Settings& settings) {
    const char which = c.Next();
    const int n = c.Number();
    if (which == 'F' && n == 0) {
        settings = FactorySettings();
    } else if (which == 'C' && (n == 0 || n == 1)) {
        settings.carrierFollowsCall = n == 1;
    } else if (which == 'D' && n >= 0 && n <= 3) {
        settings.dtrAction = n;
    } else {
        return false;
    }
    return true;
}

// A command that changes a setting or asks for information; false for one that is no command.
bool Setting(char command, Commands& c, Settings& settings, Outcome& out) {
    switch (command) {
    case 'E': return Switch(c, settings.echo);
    case 'V': return Switch(c, settings.verbose);
    case 'Q': return Switch(c, settings.quiet);
    case 'H': {
        const int n = c.Number();
        if (n != 0 && n != 1) return false;
        if (n == 0) out.hangUp = true;  // H1 takes the line off hook: nothing to do here
        return true;
    }
    case 'Z':
        if (c.Number() != 0) return false;
        settings = FactorySettings();
        out.hangUp = true;
        return true;
    case 'X': {
        const int n = c.Number();
        if (n < 0 || n > 4) return false;
        settings.resultSet = n;
        return true;
    }
    case 'I':
        if (c.Number() < 0) return false;
        out.info.push_back(kIdentity);
        return true;
    case 'L':  // speaker volume and speaker on or off: there is no speaker to set
    case 'M':
        if (const int n = c.Number(); n < 0 || n > 3) return false;
        return true;
    case 'S': return SRegister(c, settings, out);
    case '&': return Ampersand(c, settings);
    default: return false;
    }
}

}  // namespace

Outcome Execute(std::string_view text, Settings& settings) {
    Outcome out;
    Commands c(text);
    const auto fail = [&out] {
        out.action = Action::None;
        out.result = Result::Error;
        return out;
    };
    while (!c.AtEnd()) {
        const char command = c.Next();
        switch (command) {
        case 'A':
            if (c.Number() != 0) return fail();
            out.action = Action::Answer;
            return out;
        case 'O':
            if (c.Number() != 0) return fail();
            out.action = Action::Online;
            return out;
        case 'D':
            out.dial = DialNumber(c.Rest());
            out.action = Action::Dial;
            return out;
        default:
            if (!Setting(command, c, settings, out)) return fail();
        }
    }
    return out;
}

void CommandReader::Clear() {
    stage_ = Stage::Start;
    line_.clear();
    typed_ = 0;
}

CommandReader::Got CommandReader::Take(uint8_t byte, const Settings& settings) {
    const char c = static_cast<char>(byte);
    switch (stage_) {
    case Stage::Start:
        if (Upper(c) == 'A') stage_ = Stage::SawA;
        return Got::Nothing;
    case Stage::SawA:
        if (c == '/') {
            stage_ = Stage::Start;
            return Got::Line;  // the last line again
        }
        if (Upper(c) == 'T') {
            stage_ = Stage::InLine;
            line_.clear();
            typed_ = 2;
        } else if (Upper(c) != 'A') {
            stage_ = Stage::Start;
        }
        return Got::Nothing;
    case Stage::InLine:
        if (byte == settings.s[kCarriageReturn]) {
            stage_ = Stage::Start;
            if (typed_ > kLongestLine) return Got::TooLong;
            last_ = line_;
            return Got::Line;
        }
        if (byte == settings.s[kBackspace]) {
            if (!line_.empty()) {
                line_.pop_back();
                --typed_;
            } else {
                stage_ = Stage::SawA;  // back over the T
            }
            return Got::Nothing;
        }
        if (byte < 0x20 || byte == 0x7F) return Got::Nothing;  // line feeds and other controls
        ++typed_;
        if (line_.size() < 255) line_ += c;
        return Got::Nothing;
    }
    return Got::Nothing;
}

}  // namespace host::modem
