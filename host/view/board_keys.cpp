#include "host/view/board_keys.h"

#include "pc/keyboard.h"
#include "pc/ansi_mode.h"

namespace host {

bool BoardModeOn() { return pc::ActiveAnsiMode == pc::AnsiMode::Board; }

std::string_view BoardKeySequence(uint8_t scanCode) {
    namespace scan = pc::keyboard::scan;
    switch (scanCode) {
    case scan::kUp: return "\x1b[A";
    case scan::kDown: return "\x1b[B";
    case scan::kRight: return "\x1b[C";
    case scan::kLeft: return "\x1b[D";
    case scan::kHome: return "\x1b[H";
    case scan::kEnd: return "\x1b[K";
    case scan::kInsert: return "\x1b[@";
    case scan::kDelete: return "\x7f";
    case scan::kPageUp: return "\x1b[V";
    case scan::kPageDown: return "\x1b[U";
    case scan::kF1: return "\x1bOP";
    case scan::kF1 + 1: return "\x1bOQ";
    case scan::kF1 + 2: return "\x1bOR";
    case scan::kF1 + 3: return "\x1bOS";
    case scan::kF1 + 4: return "\x1bOt";
    case scan::kF1 + 5: return "\x1b[17~";
    case scan::kF1 + 6: return "\x1b[18~";
    case scan::kF1 + 7: return "\x1b[19~";
    case scan::kF1 + 8: return "\x1b[20~";
    case scan::kF1 + 9: return "\x1b[21~";
    case scan::kF11: return "\x1b[23~";
    case scan::kF12: return "\x1b[24~";
    default: return {};
    }
}

std::vector<BiosKey> BoardKeyStrokes(const BiosKey& key) {
    std::vector<BiosKey> strokes;
    if (key.character != 0) return strokes;
    for (const char c : BoardKeySequence(key.scanCode))
        strokes.push_back({static_cast<uint8_t>(c), ScanCodeOfCharacter(static_cast<uint8_t>(c))});
    return strokes;
}

void QueueKey(KeyQueue& keys, const BiosKey& key) {
    const std::vector<BiosKey> strokes = BoardModeOn() ? BoardKeyStrokes(key) : std::vector<BiosKey>{};
    if (strokes.empty()) return keys.Add(key);
    for (const BiosKey& stroke : strokes) keys.Add(stroke);
}

}  // namespace host
