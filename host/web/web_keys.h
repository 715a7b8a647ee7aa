// A key pressed in the browser, as its KeyboardEvent tells it (the physical key's `code`, the
// `key` it types, the modifiers), made into the BIOS key a PC keyboard would give.
#pragma once
#include <optional>
#include <string_view>

#include "host/view/input_decoder.h"

namespace host::web {

struct PageKey {
    std::string_view code;  // "KeyX", "ArrowUp", "F1", "Numpad7", ...
    std::string_view key;  // "x", "X", "ArrowUp", "@"; the character typed where there is one
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// What the page sends for a key: a BIOS key; or text to type (a character the key gives in the
// player's own layout, AltGr's included); or nothing, for a key the PC has no equal of.
struct KeyAction {
    std::optional<BiosKey> key;
    std::string_view text;
};
KeyAction ActionForKey(const PageKey& key);

// The PC's scan code of the physical key `code`; 0 for one it does not have.
uint8_t ScanCodeOf(std::string_view code);

}  // namespace host::web
