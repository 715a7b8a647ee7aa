// The frames the page is sent, as binary WebSocket messages: a whole screen when a page
// connects, then what changed since the frame it has, its rows moved up first where the PC
// scrolled. The page keeps the cells and draws them; DecodeFrame is its C++ twin, for tests.
//
//   frame:  1, flags (1 whole, 2 cursor shown, 4 monochrome), cursor column, cursor row,
//           rows scrolled up, run count (2 bytes, little end first), then per run:
//           row, first column, cell count, and the cells (character, attribute)
//   status: 2, the status line's text (UTF-8)
//   bell:   3
//   taken:  4, why this page no longer shows the session (UTF-8)
//   setup:  5, glyph height, 256 glyphs of 8-pixel rows (256 x height bytes; none when the font
//           is missing), then the 256 glyphs' Unicode code points (4 bytes each, little end first)
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/view/frame.h"

namespace host::web {

enum MessageType : uint8_t { kFrameMessage = 1, kStatusMessage, kBellMessage, kTakenMessage, kSetupMessage };

constexpr uint8_t kFrameWhole = 1, kFrameCursorShown = 2, kFrameMonochrome = 4;

// Moves the rows up by `rows`, blanks (white on black) coming in at the bottom.
void ScrollUp(Frame& frame, int rows);

// The change from `sent` (what the page has) to `now`; `scrolled` is how many rows the PC told
// of leaving the top in between (a hint: used where it makes the message shorter).
std::string EncodeFrame(const Frame& sent, const Frame& now, int scrolled, bool monochrome);
// The whole of `now`.
std::string EncodeWholeFrame(const Frame& now, bool monochrome);
// Applies a frame message to `frame`; false for one that is not well formed.
bool DecodeFrame(std::string_view message, Frame& frame);

std::string EncodeText(MessageType type, std::string_view text);
// The glyphs (empty: the page draws with a font of its own) and the Unicode of each CP437 code.
std::string EncodeSetup(const std::string& glyphRows, int glyphHeight, const std::array<char32_t, 256>& unicode);

}  // namespace host::web
