#include "host/web/web_keys.h"

#include <array>
#include <cstdint>

#include "pc/keyboard.h"

namespace host::web {
namespace {

namespace scan = pc::keyboard::scan;

struct CodeScan {
    std::string_view code;
    uint8_t scanCode;
};

// The physical keys by KeyboardEvent.code, with the scan code the PC's keyboard gives for each.
constexpr CodeScan kCodes[] = {
    {"Escape", scan::kEscape}, {"Digit1", 0x02}, {"Digit2", 0x03}, {"Digit3", 0x04}, {"Digit4", 0x05},
    {"Digit5", 0x06}, {"Digit6", 0x07}, {"Digit7", 0x08}, {"Digit8", 0x09}, {"Digit9", 0x0A}, {"Digit0", 0x0B},
    {"Minus", 0x0C}, {"Equal", 0x0D}, {"Backspace", scan::kBackspace}, {"Tab", scan::kTab}, {"KeyQ", 0x10},
    {"KeyW", 0x11}, {"KeyE", 0x12}, {"KeyR", 0x13}, {"KeyT", 0x14}, {"KeyY", 0x15}, {"KeyU", 0x16},
    {"KeyI", 0x17}, {"KeyO", 0x18}, {"KeyP", 0x19}, {"BracketLeft", 0x1A}, {"BracketRight", 0x1B},
    {"Enter", scan::kEnter}, {"NumpadEnter", scan::kEnter}, {"KeyA", 0x1E}, {"KeyS", 0x1F}, {"KeyD", 0x20},
    {"KeyF", 0x21}, {"KeyG", 0x22}, {"KeyH", 0x23}, {"KeyJ", 0x24}, {"KeyK", 0x25}, {"KeyL", 0x26},
    {"Semicolon", 0x27}, {"Quote", 0x28}, {"Backquote", 0x29}, {"Backslash", 0x2B}, {"IntlBackslash", 0x56},
    {"KeyZ", 0x2C}, {"KeyX", 0x2D}, {"KeyC", 0x2E}, {"KeyV", 0x2F}, {"KeyB", 0x30}, {"KeyN", 0x31},
    {"KeyM", 0x32}, {"Comma", 0x33}, {"Period", 0x34}, {"Slash", 0x35}, {"NumpadMultiply", 0x37},
    {"Space", 0x39}, {"F1", scan::kF1}, {"F2", scan::kF1 + 1}, {"F3", scan::kF1 + 2}, {"F4", scan::kF1 + 3},
    {"F5", scan::kF1 + 4}, {"F6", scan::kF1 + 5}, {"F7", scan::kF1 + 6}, {"F8", scan::kF1 + 7},
    {"F9", scan::kF1 + 8}, {"F10", scan::kF1 + 9}, {"F11", scan::kF11}, {"F12", scan::kF12},
    {"Numpad7", scan::kHome}, {"Numpad8", scan::kUp}, {"Numpad9", scan::kPageUp}, {"NumpadSubtract", 0x4A},
    {"Numpad4", scan::kLeft}, {"Numpad5", 0x4C}, {"Numpad6", scan::kRight}, {"NumpadAdd", 0x4E},
    {"Numpad1", scan::kEnd}, {"Numpad2", scan::kDown}, {"Numpad3", scan::kPageDown}, {"Numpad0", scan::kInsert},
    {"NumpadDecimal", scan::kDelete}, {"NumpadDivide", 0x35}, {"Home", scan::kHome}, {"ArrowUp", scan::kUp},
    {"PageUp", scan::kPageUp}, {"ArrowLeft", scan::kLeft}, {"ArrowRight", scan::kRight}, {"End", scan::kEnd},
    {"ArrowDown", scan::kDown}, {"PageDown", scan::kPageDown}, {"Insert", scan::kInsert},
    {"Delete", scan::kDelete},
};

// Keys that type no character on the PC: the BIOS gives 0 and the scan code.
constexpr std::string_view kExtendedCodes[] = {
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "Home", "ArrowUp", "PageUp",
    "ArrowLeft", "ArrowRight", "End", "ArrowDown", "PageDown", "Insert", "Delete",
};

// The BIOS's own scan codes for Shift, Ctrl and Alt with F1 to F10 (F11 and F12 have theirs apart).
constexpr uint8_t kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;
constexpr uint8_t kShiftF11 = 0x87, kCtrlF11 = 0x89, kAltF11 = 0x8B;

bool IsExtended(std::string_view code) {
    for (std::string_view c : kExtendedCodes)
        if (c == code) return true;
    return false;
}

// A function key's number, 1 to 12; 0 for any other key.
int FunctionKeyNumber(std::string_view code) {
    if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return 0;
    int n = 0;
    for (char c : code.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 12 ? n : 0;
}

uint8_t FunctionKeyScan(int n, const PageKey& key) {
    if (n <= 10) {
        const uint8_t base = key.alt ? kAltF1 : key.ctrl ? kCtrlF1 : key.shift ? kShiftF1 : scan::kF1;
        return static_cast<uint8_t>(base + n - 1);
    }
    const uint8_t base = key.alt ? kAltF11 : key.ctrl ? kCtrlF11 : key.shift ? kShiftF11 : scan::kF11;
    return static_cast<uint8_t>(base + n - 11);
}

// One character typed: `key` is a single code point (its UTF-8 is at most 4 bytes and starts
// no multi-character name such as "Enter").
bool IsCharacter(std::string_view key) {
    if (key.empty() || key.size() > 4) return false;
    const auto lead = static_cast<unsigned char>(key[0]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return length == key.size();
}

// Alt with the keys the BIOS has Alt codes for: letters (their own scan codes), the top row's
// digits, minus and equals.
std::optional<BiosKey> AltKey(std::string_view code, uint8_t scanCode) {
    if (code.starts_with("Key")) return BiosKey{0, scanCode};
    if (code.starts_with("Digit")) {
        const int digit = code.back() - '0';
        return BiosKey{0, static_cast<uint8_t>(scan::kAlt1 + (digit == 0 ? 9 : digit - 1))};
    }
    if (code == "Minus") return BiosKey{0, static_cast<uint8_t>(scan::kAlt1 + 10)};
    if (code == "Equal") return BiosKey{0, static_cast<uint8_t>(scan::kAlt1 + 11)};
    return std::nullopt;
}

}  // namespace

uint8_t ScanCodeOf(std::string_view code) {
    for (const CodeScan& entry : kCodes)
        if (entry.code == code) return entry.scanCode;
    return 0;
}

KeyAction ActionForKey(const PageKey& key) {
    const uint8_t scanCode = ScanCodeOf(key.code);
    if (const int n = FunctionKeyNumber(key.code)) return {BiosKey{0, FunctionKeyScan(n, key)}, {}};
    // Shift is told with the cursor keys: Shift-PgUp looks back in board mode, where PgUp is the host's.
    if (IsExtended(key.code)) return {BiosKey{0, scanCode, key.shift}, {}};
    // The keypad with Num Lock off: the key it stands for.
    if (key.code.starts_with("Numpad") && IsExtended(key.key)) return {BiosKey{0, ScanCodeOf(key.key), key.shift}, {}};
    // AltGr is Ctrl and Alt together: the character it makes in the player's layout is typed.
    const bool altGr = key.ctrl && key.alt;
    if (key.alt && !altGr) {
        if (const auto alt = AltKey(key.code, scanCode)) return {alt, {}};
        return {};
    }
    if (key.code == "Enter" || key.code == "NumpadEnter")
        return {BiosKey{static_cast<uint8_t>(key.ctrl ? 0x0A : 0x0D), scan::kEnter}, {}};
    if (key.code == "Escape") return {BiosKey{0x1B, scan::kEscape}, {}};
    if (key.code == "Backspace") return {BiosKey{0x08, scan::kBackspace}, {}};
    if (key.code == "Tab") return {key.shift ? BiosKey{0, scan::kTab} : BiosKey{0x09, scan::kTab}, {}};
    if (key.ctrl && !altGr) {
        if (key.code.starts_with("Key"))
            return {BiosKey{static_cast<uint8_t>(key.code.back() - 'A' + 1), scanCode}, {}};
        if (key.code == "BracketLeft") return {BiosKey{0x1B, scanCode}, {}};
        if (key.code == "Backslash") return {BiosKey{0x1C, scanCode}, {}};
        if (key.code == "BracketRight") return {BiosKey{0x1D, scanCode}, {}};
        if (key.code == "Digit6") return {BiosKey{0x1E, scanCode}, {}};
        if (key.code == "Minus") return {BiosKey{0x1F, scanCode}, {}};
        if (key.code == "Digit2" || key.code == "Space") return {BiosKey{0, 0x03}, {}};  // the NUL key
        return {};
    }
    if (IsCharacter(key.key)) {
        // A plain ASCII character keeps the scan code of the key that typed it.
        const auto c = static_cast<unsigned char>(key.key[0]);
        if (key.key.size() == 1 && c >= 0x20 && c < 0x7F) return {BiosKey{c, scanCode}, {}};
        return {std::nullopt, key.key};
    }
    return {};
}

}  // namespace host::web
