#include "host/view/input_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/text/cp437.h"
#include "pc/keyboard.h"

namespace host {
namespace {

constexpr uint8_t kEsc = 0x1B;

// A US keyboard: the scan code of the key that types each ASCII character (shifted or not).
constexpr std::array<uint8_t, 128> kAsciiScan = [] {
    std::array<uint8_t, 128> t{};
    auto row = [&t](const char* plain, const char* shifted, uint8_t first) {
        for (int i = 0; plain[i]; ++i) {
            t[static_cast<uint8_t>(plain[i])] = static_cast<uint8_t>(first + i);
            t[static_cast<uint8_t>(shifted[i])] = static_cast<uint8_t>(first + i);
        }
    };
    row("1234567890-=", "!@#$%^&*()_+", 0x02);
    row("qwertyuiop[]", "QWERTYUIOP{}", 0x10);
    row("asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E);
    row("\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B);
    t[' '] = 0x39;
    t[0x1B] = 0x01;  // Esc
    t[0x7F] = 0x53;  // Delete
    return t;
}();

namespace scan = pc::keyboard::scan;

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

void Key(std::vector<InputEvent>& out, uint8_t character, uint8_t scanCode) {
    out.emplace_back(BiosKey{character, scanCode});
}
void Extended(std::vector<InputEvent>& out, uint8_t scanCode) { Key(out, 0, scanCode); }

// An Alt combination typed as ESC and the key (the terminal's meta-sends-escape).
bool AltKey(uint8_t c, std::vector<InputEvent>& out) {
    if (IsLetter(c)) {
        Extended(out, kAsciiScan[c]);
        return true;
    }
    if (c >= '1' && c <= '9') {
        Extended(out, static_cast<uint8_t>(scan::kAlt1 + (c - '1')));
        return true;
    }
    const char* rest = "0-=";
    if (const char* at = c ? std::strchr(rest, c) : nullptr) {
        Extended(out, static_cast<uint8_t>(scan::kAlt1 + 9 + (at - rest)));
        return true;
    }
    return false;
}

// The keys of "ESC [ n ~" by n.
uint8_t TildeKey(int n) {
    switch (n) {
    case 1:
    case 7: return scan::kHome;
    case 2: return scan::kInsert;
    case 3: return scan::kDelete;
    case 4:
    case 8: return scan::kEnd;
    case 5: return scan::kPageUp;
    case 6: return scan::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<uint8_t>(scan::kF1 + (n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<uint8_t>(scan::kF1 + 5 + (n - 17));
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    default: return 0;
    }
}

// The keys of "ESC [ x" and "ESC O x" by the final byte x.
uint8_t FinalKey(uint8_t final) {
    switch (final) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return static_cast<uint8_t>(scan::kF1 + (final - 'P'));
    default: return 0;
    }
}

}  // namespace

uint8_t ScanCodeOfCharacter(uint8_t c) { return c < kAsciiScan.size() ? kAsciiScan[c] : 0; }

BiosKey KeyForByte(uint8_t c) {
    switch (c) {
    case 0x0D: return {0x0D, scan::kEnter};
    case 0x0A: return {0x0A, scan::kEnter};  // Ctrl-Enter
    case 0x7F:  // most terminals' Backspace
    case 0x08: return {0x08, scan::kBackspace};
    case 0x09: return {0x09, scan::kTab};
    case kEsc: return {kEsc, scan::kEscape};
    case 0x1C: return {c, 0x2B};  // Ctrl-backslash
    case 0x1D: return {c, 0x1B};  // Ctrl-]
    case 0x1E: return {c, 0x07};  // Ctrl-^
    case 0x1F: return {c, 0x0C};  // Ctrl-_
    default: break;
    }
    if (c == 0x00) return {0, 0x03};  // Ctrl-@ is the PC's extended NUL key
    if (c <= 0x1A) return {c, kAsciiScan['a' + c - 1]};  // Ctrl-letters keep their letter's scan code
    return {c, ScanCodeOfCharacter(c)};  // the PC's own glyphs have no key
}

void TerminalInput::Plain(uint8_t c, std::vector<InputEvent>& out) { out.emplace_back(KeyForByte(c)); }

TerminalInput::Step TerminalInput::Utf8(const uint8_t* p, size_t n, size_t& used, std::vector<InputEvent>& out) {
    used = 1;
    const uint8_t lead = p[0];
    size_t length;
    char32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07;
    } else {
        return Step::Done;  // not a lead byte: dropped
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= n) return Step::NeedMore;
        if ((p[i] & 0xC0) != 0x80) return Step::Done;  // broken sequence: drop the lead, go on from here
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    used = length;
    if (const auto byte = UnicodeToCp437(cp); byte && *byte >= 0x80) Key(out, *byte, 0);
    return Step::Done;
}

void TerminalInput::Mouse(int code, int column1, int row1, bool release, std::vector<InputEvent>& out) {
    if (code & 64) {  // the wheel, up or down (66 and 67 are sideways): for looking back
        if (!release && !(code & 32) && (code & 3) < 2)
            out.emplace_back(MouseReport{std::max(column1 - 1, 0), std::max(row1 - 1, 0), buttons_, code & 1 ? 1 : -1});
        return;
    }
    const bool motion = code & 32;
    static constexpr uint16_t kBit[4] = {1, 4, 2, 0};  // left, middle, right, none
    const uint16_t bit = kBit[code & 3];
    if (release) {
        buttons_ = bit ? static_cast<uint16_t>(buttons_ & ~bit) : 0;  // X10 does not say which one
    } else if (bit == 0) {
        if (motion) buttons_ = 0;  // moving with nothing held
    } else {
        buttons_ |= bit;
    }
    out.emplace_back(MouseReport{std::max(column1 - 1, 0), std::max(row1 - 1, 0), buttons_});
}

TerminalInput::Step TerminalInput::Csi(const uint8_t* p, size_t n, size_t& used, std::vector<InputEvent>& out) {
    if (n < 3) return Step::NeedMore;
    if (p[2] == 'M') {  // X10 mouse: button, column and row, each plus 32
        if (n < 6) return Step::NeedMore;
        used = 6;
        const int code = p[3] - 32;
        Mouse(code, p[4] - 32, p[5] - 32, (code & 3) == 3 && !(code & 32), out);
        return Step::Done;
    }
    // Parameter bytes, intermediate bytes, one final byte.
    size_t i = 2;
    int params[4] = {0, 0, 0, 0};
    int count = 1;
    const bool sgrMouse = p[2] == '<';
    if (sgrMouse) ++i;
    for (; i < n; ++i) {
        const uint8_t c = p[i];
        if (IsDigit(c)) {
            if (count <= 4) params[count - 1] = std::min(params[count - 1] * 10 + (c - '0'), 100000);
        } else if (c == ';') {
            ++count;
        } else if (c >= 0x20 && c <= 0x3F) {
            // other parameter and intermediate bytes carry nothing a PC key needs
        } else {
            break;
        }
    }
    if (i >= n) {
        if (n >= sizeof pending_) {  // too long for anything we know: drop the introducer
            used = 2;
            return Step::Done;
        }
        return Step::NeedMore;
    }
    const uint8_t final = p[i];
    used = i + 1;
    if (final < 0x40 || final > 0x7E) {  // not a sequence after all: ESC [ was typed, the rest follows
        used = 2;
        return Step::Done;
    }
    if (sgrMouse) {
        if ((final == 'M' || final == 'm') && count >= 3) Mouse(params[0], params[1], params[2], final == 'm', out);
        return Step::Done;
    }
    if (final == 'Z') {
        Extended(out, scan::kTab);  // Shift-Tab
    } else if (const uint8_t key = final == '~' ? TildeKey(params[0]) : FinalKey(final)) {
        // Modifiers (";5") leave the base key, which is what the PC would see; Shift is told beside it.
        Extended(out, key);
        const bool shifted = count >= 2 && params[1] >= 2 && ((params[1] - 1) & 1) != 0;
        if (shifted) std::get<BiosKey>(out.back()).shifted = true;
    }
    return Step::Done;
}

TerminalInput::Step TerminalInput::Decode(const uint8_t* p, size_t n, size_t& used, std::vector<InputEvent>& out) {
    used = 1;
    if (p[0] >= 0x80) return Utf8(p, n, used, out);
    if (p[0] != kEsc) {
        Plain(p[0], out);
        return Step::Done;
    }
    if (n < 2) return Step::NeedMore;
    const uint8_t next = p[1];
    if (next == '[') return Csi(p, n, used, out);
    if (next == 'O') {
        if (n < 3) return Step::NeedMore;
        used = 3;
        if (const uint8_t key = FinalKey(p[2])) Extended(out, key);
        return Step::Done;
    }
    if (AltKey(next, out)) {
        used = 2;
        return Step::Done;
    }
    Plain(kEsc, out);  // Esc, then whatever follows on its own
    return Step::Done;
}

void TerminalInput::DecodePending(std::vector<InputEvent>& out, bool final) {
    size_t i = 0;
    while (i < pendingLength_) {
        size_t used = 1;
        if (Decode(pending_ + i, pendingLength_ - i, used, out) == Step::NeedMore) {
            if (!final) break;
            if (pending_[i] == kEsc) Plain(kEsc, out);  // timed out: Esc alone; a cut UTF-8 byte is dropped
            used = 1;
        }
        i += used;
    }
    if (i > 0) {
        std::memmove(pending_, pending_ + i, pendingLength_ - i);
        pendingLength_ -= i;
    }
}

void TerminalInput::Feed(std::span<const uint8_t> bytes, uint64_t nowUs, std::vector<InputEvent>& out) {
    size_t i = 0;
    while (i < bytes.size() && pendingLength_ > 0) {
        const size_t before = pendingLength_;
        if (pendingLength_ == sizeof pending_) {
            DecodePending(out, true);
        } else {
            pending_[pendingLength_++] = bytes[i++];
            DecodePending(out, false);
        }
        if (pendingLength_ > 0 && pendingLength_ <= before) pendingSinceUs_ = nowUs;  // a new sequence began
    }
    while (i < bytes.size()) {
        size_t used = 1;
        if (Decode(bytes.data() + i, bytes.size() - i, used, out) == Step::NeedMore) {
            pendingLength_ = std::min(bytes.size() - i, sizeof pending_);
            std::memcpy(pending_, bytes.data() + i, pendingLength_);
            pendingSinceUs_ = nowUs;
            return;
        }
        i += used;
    }
}

void TerminalInput::Expire(uint64_t nowUs, std::vector<InputEvent>& out) {
    if (pendingLength_ > 0 && nowUs >= pendingSinceUs_ + kEscapeWaitUs) DecodePending(out, true);
}

uint64_t TerminalInput::NextDueUs() const { return pendingLength_ > 0 ? pendingSinceUs_ + kEscapeWaitUs : UINT64_MAX; }

}  // namespace host
