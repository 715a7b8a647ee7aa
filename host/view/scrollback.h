// The rows that left the top of the PC's screen, kept for the user to look back on, and how a
// scroll is seen in video memory: the watch compares the text buffer with its last look.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "host/view/row_pack.h"
#include "pc/video.h"

namespace host {

// How many rows the screen moved up from text buffer `before` to `after`: the smallest shift
// under which the rows still on the screen are the same rows, leaving out the bottom two (the
// row being written, and the row that was), and a few that the host wrote since `before` was
// taken where far more match. 0 when no shift fits: the same screen, a new board page, a
// cleared screen. Blank rows alone do not show a scroll (a screen cleared looks the same),
// unless the cursor stayed on the last row, where every scroll leaves it.
int RowsScrolledUp(const uint8_t* before, const uint8_t* after, bool cursorStayedOnLastRow = false);

// The same, and whether every row compared under the shift matched: then a look moved by the
// shift needs from `after` only the rows below them.
struct ScrollSeen {
    int rows = 0;
    bool rowsAlike = false;
};
ScrollSeen SeeScroll(const uint8_t* before, const uint8_t* after, bool cursorStayedOnLastRow = false);

// Video memory as the last look for scrolls saw it, in room for a few screens, so that a scroll
// moves where the look begins rather than its bytes.
class LookedScreen {
public:
    const uint8_t* Rows() const { return rows_.data() + top_ * kRowBytes; }
    uint8_t* Rows() { return rows_.data() + top_ * kRowBytes; }
    // Becomes `video`, seen as `seen` against the look: the rows alike stay, the rest are copied.
    void Take(const uint8_t* video, ScrollSeen seen);
    // Moves up by `rows` as the screen does: the rows below those that stay are left as they were.
    void MoveUp(int rows);

private:
    static constexpr size_t kScreens = 4;
    std::array<uint8_t, kScreens * pc::video::kScreenBytes> rows_{};
    size_t top_ = 0;  // the row of rows_ where the screen begins
};

class Scrollback {
public:
    // The room for every row's start is taken at once: its pages are only touched as rows come.
    explicit Scrollback(size_t capacity = 0) : capacity_(capacity) { starts_.reserve(capacity); }
    // Keeps a row of kRowBytes; the oldest goes once `capacity` are kept.
    void Add(const uint8_t* row);
    size_t Size() const { return starts_.size(); }
    size_t Capacity() const { return capacity_; }
    // Row `index`, 0 the oldest kept, into kRowBytes at `row`.
    void Read(size_t index, uint8_t* row) const;

private:
    // A row is kept packed (PackRow). Rows are written into blocks, never across two, and a
    // block goes once all its rows have: no bytes move, and little more is held than the rows kept.
    static constexpr size_t kBlockBytes = 16 * 1024;
    const uint8_t* At(uint64_t position) const;
    size_t capacity_;
    std::deque<std::unique_ptr<uint8_t[]>> blocks_;
    // Where each row begins, counted over every block ever used: a ring once `capacity_` are kept.
    std::vector<uint64_t> starts_;
    size_t oldest_ = 0;  // the index in starts_ of the oldest row
    uint64_t end_ = 0;  // where the next row goes
    uint64_t firstBlock_ = 0;  // the number of blocks_.front()
};

// The watch over video memory that keeps the rows leaving the screen's top. The PC tells of every
// scroll its console and BIOS make (Leaving); one made by other means is found at every look and
// before every scroll told, by comparing video memory with the last look: the top row, a cheap
// test, and where it differs the whole buffer, and the rows that went are kept. In between, the
// look takes the rows the cursor went over, where a host's text goes.
class ScrollWatch {
public:
    explicit ScrollWatch(size_t rows) : kept_(rows) {}
    const Scrollback& Kept() const { return kept_; }
    bool Watching() const { return kept_.Capacity() > 0; }
    // Looks at `video` (the shown text buffer) with the cursor on `cursorRow0`; `poll` is a look
    // of its own, not one made before a scroll told. How many rows it kept.
    int Look(const uint8_t* video, int cursorRow0, bool poll);
    // The screen at `video` is about to move up by `rows`: they are kept as they are now, and the
    // look moves up with the screen, so that the next look need not find this scroll by comparing.
    // Look(video, cursorRow0, false) comes first, for a scroll made otherwise since the last look.
    void Leaving(const uint8_t* video, int rows);

private:
    Scrollback kept_;
    LookedScreen looked_;  // video memory at the last look
    int lookedCursorRow_ = 0;  // the cursor's row at the last look
};

}  // namespace host
