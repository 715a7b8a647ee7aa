// One picture of what the user should see: the shown text buffer with the mouse pointer laid
// in, and the cursor; and the difference between two such pictures, row by row.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "pc/video.h"

namespace host {

struct Frame {
    std::array<uint8_t, pc::video::kScreenBytes> cells{};  // character, attribute, as in video memory
    int cursorColumn0 = 0;
    int cursorRow0 = 0;
    bool cursorVisible = false;
    bool operator==(const Frame&) const = default;

    uint8_t Character(int column0, int row0) const { return cells[(row0 * pc::video::kColumns + column0) * 2]; }
    uint8_t Attribute(int column0, int row0) const { return cells[(row0 * pc::video::kColumns + column0) * 2 + 1]; }
};

// The text pointer of a Microsoft mouse driver: the cell's colours inverted, the character kept.
constexpr uint8_t kPointerXor = 0x77;

// Builds the frame from a text buffer (null: a blank screen), the cursor and the pointer.
void ComposeFrame(const uint8_t* textBuffer, int cursorColumn0, int cursorRow0, bool cursorVisible, bool pointerShown,
                  int pointerColumn0, int pointerRow0, Frame& frame);
// The same from the PC as it stands: the shown segment, the BIOS cursor, the driver's pointer,
// drawn only once `pointerSeen` (the user's mouse has moved over the window): until then it is a
// cell at the screen's centre over the host's art, which no hand put there.
void CaptureFrame(Frame& frame, bool pointerSeen);

// A run of changed cells within one row, columns first..last inclusive.
struct Span {
    int row0;
    int first0;
    int last0;
    bool operator==(const Span&) const = default;
};

// The runs of cells that differ from `last` to `now`. Runs a few cells apart stay apart: curses
// works out the cheapest way to the next run itself.
void DiffFrames(const Frame& last, const Frame& now, std::vector<Span>& spans);

}  // namespace host
