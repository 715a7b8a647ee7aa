// Which renderer draws the host's bytes: the classic one (screen/ansi.*), the default, or the
// board mode's (screen/board_ansi.*). The user's setting, made by the host layer before the
// program starts and while a call is dialled; the terminal core reads it at every byte.
#pragma once
#include <cstdint>

namespace screen {

enum class AnsiMode : uint8_t { Classic, Board };

inline AnsiMode ActiveAnsiMode = AnsiMode::Classic;

}  // namespace screen
