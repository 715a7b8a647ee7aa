// What the user's terminal types, decoded into what a PC keyboard and mouse would give: BIOS
// keys as (character, scan code) pairs and mouse reports as a cell and a button word.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace host {

// A BIOS keystroke. Extended keys (Alt-letters, function and cursor keys) have character 0.
struct BiosKey {
    uint8_t character;
    uint8_t scanCode;
    bool shifted = false;  // Shift was held (the terminal said so): Shift-PgUp looks back in board mode
    bool operator==(const BiosKey&) const = default;
};

// The scan code of the key that types an ASCII character on a US keyboard (Esc, Delete, the
// printable ones); 0 for one no key types alone.
uint8_t ScanCodeOfCharacter(uint8_t c);

// Where the terminal's pointer is (0-based cell) and which buttons are down, in the int 33h
// driver's bits: 1 left, 2 right, 4 middle.
struct MouseReport {
    int column0;
    int row0;
    uint16_t buttons;
    int wheel = 0;  // a notch of the wheel: -1 up, 1 down; the PC's driver has no wheel
    bool operator==(const MouseReport&) const = default;
};

using InputEvent = std::variant<BiosKey, MouseReport>;

// The key that types byte `c` (CP437) on a US keyboard: controls as their Ctrl keys, the PC's
// own glyphs above 7Fh with no scan code, as an Alt-numpad entry gives them.
BiosKey KeyForByte(uint8_t c);

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
constexpr uint64_t kEscapeWaitUs = 25'000;

class TerminalInput {
public:
    // Decodes bytes read at `nowUs`; the events go to the end of `out`. A sequence cut off at the
    // end of `bytes` waits for the next call or for its time to run out (Expire).
    void Feed(std::span<const uint8_t> bytes, uint64_t nowUs, std::vector<InputEvent>& out);
    // Once kEscapeWaitUs have passed since the cut-off sequence began: a lone ESC becomes the Esc
    // key; an unfinished sequence becomes Esc followed by its bytes as typed.
    void Expire(uint64_t nowUs, std::vector<InputEvent>& out);
    // When Expire will act; UINT64_MAX with nothing pending.
    uint64_t NextDueUs() const;

private:
    enum class Step { Done, NeedMore };
    Step Decode(const uint8_t* p, size_t n, size_t& used, std::vector<InputEvent>& out);
    void DecodePending(std::vector<InputEvent>& out, bool final);
    void Plain(uint8_t byte, std::vector<InputEvent>& out);
    Step Utf8(const uint8_t* p, size_t n, size_t& used, std::vector<InputEvent>& out);
    Step Csi(const uint8_t* p, size_t n, size_t& used, std::vector<InputEvent>& out);
    void Mouse(int buttonCode, int column1, int row1, bool release, std::vector<InputEvent>& out);

    // The unfinished sequence; an escape sequence is short, so a fixed buffer will do.
    uint8_t pending_[32] = {};
    size_t pendingLength_ = 0;
    uint64_t pendingSinceUs_ = 0;
    uint16_t buttons_ = 0;  // the button word the last mouse report left
};

}  // namespace host
