// The rows that left the top of the PC's screen, kept for the user to look back on, and how a
// scroll is seen in video memory: the presenter compares the text buffer with its last look.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "pc/video.h"

namespace host {

constexpr size_t kRowBytes = pc::video::kColumns * 2;  // one row of cells: character, attribute

// How many rows the screen moved up from text buffer `before` to `after`: the smallest shift
// under which the rows still on the screen are the same rows, leaving out the bottom two (the
// row being written, and the row that was), and a few that the host wrote since `before` was
// taken where far more match. 0 when no shift fits: the same screen, a new board page, a
// cleared screen. Blank rows alone do not show a scroll (a screen cleared looks the same),
// unless the cursor stayed on the last row, where every scroll leaves it.
int RowsScrolledUp(const uint8_t* before, const uint8_t* after, bool cursorStayedOnLastRow = false);

class Scrollback {
public:
    explicit Scrollback(size_t capacity = 0) : capacity_(capacity) {}
    // Keeps a row of kRowBytes; the oldest goes once `capacity` are kept.
    void Add(const uint8_t* row);
    size_t Size() const { return starts_.size(); }
    size_t Capacity() const { return capacity_; }
    // Row `index`, 0 the oldest kept, into kRowBytes at `row`.
    void Read(size_t index, uint8_t* row) const;

private:
    // A row is kept short: its cells up to the trailing blanks, the characters, then the
    // attributes as runs (count, attribute), and the blanks' attribute.
    size_t capacity_;
    std::deque<uint8_t> bytes_;
    std::deque<uint64_t> starts_;  // where each row begins, counted over every byte ever kept
    uint64_t dropped_ = 0;  // bytes of rows gone
};

}  // namespace host
