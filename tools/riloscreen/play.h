// riloscreen play: a host's byte stream (a capture) replayed in the user's terminal through the
// renderer, as the terminal draws it, at a line's pace or as fast as the terminal takes it.
#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "host/view/curses/curses_view.h"

namespace riloscreen {

// Ten bits a byte, as a line carries 8N1: a start bit, eight data bits, a stop bit.
constexpr int kBitsPerByte = 10;
constexpr long kMostBitsPerSecond = 100'000'000;

// How many bytes of a stream a line at `bitsPerSecond` has delivered `elapsed` after its start.
size_t BytesDue(std::chrono::nanoseconds elapsed, long bitsPerSecond);
// When byte `index` (0-based) has arrived whole, from the start.
std::chrono::nanoseconds ArrivalOf(size_t index, long bitsPerSecond);

// Replays `stream` in the window's top rows (what they showed moves up into the scrollback), q
// or Ctrl-C leaving early; ends with the last screen left in place, the cursor under it and the
// terminal's modes as they were. Without `bitsPerSecond` the stream goes a line at a time, each
// drawn before the next, as fast as the terminal takes the drawings. Returns the exit status: 0,
// or 128 + the signal that ended it.
int Play(std::string_view stream, std::optional<long> bitsPerSecond, host::ColourDepth depth);

}  // namespace riloscreen
