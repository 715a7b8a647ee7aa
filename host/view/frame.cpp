/*
 * Turns the PC's text memory, cursor and mouse pointer into one self-contained Frame, and finds
 * which cells differ between two of them. CaptureFrame reads the PC's state and passes it to
 * ComposeFrame, which works from its arguments alone. The pointer is mixed into the cells, so
 * DiffFrames reports its moves as changed cells; a cursor move alone gives no span.
 */
#include "host/view/frame.h"

#include <algorithm>
#include <cstring>

#include "pc/mouse.h"

namespace host {

void ComposeFrame(const uint8_t* textBuffer, int cursorColumn0, int cursorRow0, bool cursorVisible, bool pointerShown,
                  int pointerColumn0, int pointerRow0, Frame& frame) {
    if (textBuffer) {
        std::memcpy(frame.cells.data(), textBuffer, frame.cells.size());
    } else {
        for (size_t i = 0; i < frame.cells.size(); i += 2) frame.cells[i] = ' ', frame.cells[i + 1] = 0x07;
    }
    // Without the column test, column 80 of row 0 would invert column 0 of row 1. Attribute 0x07
    // becomes 0x70; bits 3 and 7 stay as they were.
    if (pointerShown && pointerColumn0 >= 0 && pointerColumn0 < pc::video::kColumns && pointerRow0 >= 0 &&
        pointerRow0 < pc::video::kRows)
        frame.cells[(pointerRow0 * pc::video::kColumns + pointerColumn0) * 2 + 1] ^= kPointerXor;
    const bool cursorOnScreen =
        cursorColumn0 >= 0 && cursorColumn0 < pc::video::kColumns && cursorRow0 >= 0 && cursorRow0 < pc::video::kRows;
    // An off-screen cursor is hidden and parked at 0,0, so frames differing just in where it lies
    // off screen compare equal.
    frame.cursorVisible = cursorVisible && cursorOnScreen;
    frame.cursorColumn0 = cursorOnScreen ? cursorColumn0 : 0;
    frame.cursorRow0 = cursorOnScreen ? cursorRow0 : 0;
}

void CaptureFrame(Frame& frame, bool pointerSeen) {
    ComposeFrame(pc::video::Memory(pc::video::ShownSegment()), pc::video::CursorColumn0(), pc::video::CursorRow0(),
                 pc::video::CursorVisible(), pointerSeen && pc::mouse::PointerShown(), pc::mouse::PointerColumn0(),
                 pc::mouse::PointerRow0(), frame);
}

void DiffFrames(const Frame& last, const Frame& now, std::vector<Span>& spans) {
    spans.clear();
    constexpr int kRowBytes = pc::video::kColumns * 2;
    for (int row = 0; row < pc::video::kRows; ++row) {
        const uint8_t* a = last.cells.data() + row * kRowBytes;
        const uint8_t* b = now.cells.data() + row * kRowBytes;
        if (std::memcmp(a, b, kRowBytes) == 0) continue;
        int column = 0;
        while (column < pc::video::kColumns) {
            auto differs = [&](int c) { return a[c * 2] != b[c * 2] || a[c * 2 + 1] != b[c * 2 + 1]; };
            if (!differs(column)) {
                ++column;
                continue;
            }
            // With columns 3, 4 and 7 changed, the row gives spans 3..4 and 7..7; the scan stops
            // one past the run.
            const int first = column;
            while (column < pc::video::kColumns && differs(column)) ++column;
            spans.push_back({row, first, column - 1});
        }
    }
}

}  // namespace host
