// Which renderer the terminal draws the host's bytes with: the classic one, the default, or the
// board mode's (RILO_ANSI=bbs). The user's choice, where the host layer and the program meet: the
// host sets it before the program starts and for the call to a board that asks for it; the
// terminal reads it at every byte, the presenter at every key.
#pragma once
#include <cstdint>

namespace pc {

enum class AnsiMode : uint8_t { Classic, Board };

inline AnsiMode ActiveAnsiMode = AnsiMode::Classic;

}  // namespace pc
