// The keys of the board mode: what the cursor, editing and function keys send to a board, as BBS
// terminals of the SyncTERM kind send them. The presenter types these characters into the BIOS
// keyboard buffer in the key's place, so they leave by the program's own sending path.
//
// | key | sends | key | sends |
// |---|---|---|---|
// | Up | ESC [ A | F1 | ESC O P |
// | Down | ESC [ B | F2 | ESC O Q |
// | Right | ESC [ C | F3 | ESC O R |
// | Left | ESC [ D | F4 | ESC O S |
// | Home | ESC [ H | F5 | ESC O t |
// | End | ESC [ K | F6 to F10 | ESC [ 17 ~, 18 ~, 19 ~, 20 ~, 21 ~ |
// | Insert | ESC [ @ | F11 | ESC [ 23 ~ |
// | Delete | DEL (7Fh) | F12 | ESC [ 24 ~ |
// | PgUp | ESC [ V | | |
// | PgDn | ESC [ U | | |
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/view/key_queue.h"
#include "host/view/input_decoder.h"

namespace host {

// Whether the board mode draws the host's bytes now (RILO_ANSI=bbs, or a phonebook entry's ansi=bbs).
bool BoardModeOn();

// What an extended key (its scan code) sends in board mode; empty for a key that is not the board's.
std::string_view BoardKeySequence(uint8_t scanCode);

// A board's key as the BIOS keys that type it; empty for a key that is not the board's, which
// then goes to the BIOS as it is.
std::vector<BiosKey> BoardKeyStrokes(const BiosKey& key);

// A key the user typed, on its way to the BIOS: in board mode a board's key as its strokes,
// every other key as it is. The one place both views (curses and plain) queue their keys.
void QueueKey(KeyQueue& keys, const BiosKey& key);

}  // namespace host
