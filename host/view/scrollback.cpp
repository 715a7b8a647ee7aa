#include "host/view/scrollback.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr int kRows = pc::video::kRows;
constexpr int kColumns = pc::video::kColumns;

const uint8_t* RowAt(const uint8_t* buffer, int row0) { return buffer + row0 * kRowBytes; }

bool BlankRow(const uint8_t* row) {
    for (int c = 0; c < kColumns; ++c)
        if (row[c * 2] != ' ' && row[c * 2] != 0) return false;
    return true;
}

}  // namespace

ScrollSeen SeeScroll(const uint8_t* before, const uint8_t* after, bool cursorStayedOnLastRow) {
    if (std::memcmp(before, after, kRowBytes) == 0) return {};  // the top row stayed: no scroll
    // A burst's scroll, one row up and the rest unchanged, told by one compare; a row shown or
    // the cursor on the last row tells it from a clear, as in the search below.
    constexpr int kComparedByOne = kRows - 2;
    if (std::memcmp(after, RowAt(before, 1), kComparedByOne * kRowBytes) == 0) {
        bool shown = cursorStayedOnLastRow;
        for (int row = 0; row < kComparedByOne && !shown; ++row) shown = !BlankRow(RowAt(after, row));
        if (shown) return {1, true};
    }
    for (int shift = 1; shift < kRows - 1; ++shift) {
        const int compared = kRows - 1 - shift;
        // A host may have written a row or two away from the cursor since the last look; the new
        // top row must match, or a changed top row over rows alike would pass for a scroll.
        if (std::memcmp(after, RowAt(before, shift), kRowBytes) != 0) continue;
        const int allowed = compared / 4;
        int differing = 0, shown = BlankRow(after) ? 0 : 1;
        for (int row = 1; row < compared && differing <= allowed; ++row) {
            if (std::memcmp(RowAt(after, row), RowAt(before, row + shift), kRowBytes) != 0)
                ++differing;
            else if (!BlankRow(RowAt(after, row)))
                ++shown;
        }
        if (differing > allowed) continue;
        // Rows that match must far outweigh those that do not; blank ones count only where the
        // cursor stayed on the last row.
        if (shown > 2 * differing || (differing == 0 && cursorStayedOnLastRow)) return {shift, differing == 0};
    }
    return {};
}

int RowsScrolledUp(const uint8_t* before, const uint8_t* after, bool cursorStayedOnLastRow) {
    return SeeScroll(before, after, cursorStayedOnLastRow).rows;
}

void LookedScreen::Take(const uint8_t* video, ScrollSeen seen) {
    constexpr size_t kRoom = kScreens * kRows;
    const size_t top = top_ + static_cast<size_t>(seen.rows);
    if (seen.rowsAlike && top + kRows <= kRoom) {
        top_ = top;
        // The rows compared are here already; those below them came in since. Row by row: a
        // copy of a fixed size is quicker than one of a count of bytes.
        const int alike = kRows - 1 - seen.rows;
        for (int row = alike; row < kRows; ++row)
            std::memcpy(Rows() + row * kRowBytes, video + row * kRowBytes, kRowBytes);
        return;
    }
    top_ = 0;  // at the end of the room, or rows unlike: a whole copy
    std::memcpy(rows_.data(), video, pc::video::kScreenBytes);
}

void LookedScreen::MoveUp(int rows) {
    constexpr size_t kRoom = kScreens * kRows;
    if (top_ + static_cast<size_t>(rows) + kRows <= kRoom) {
        top_ += static_cast<size_t>(rows);
        return;
    }
    std::memmove(rows_.data(), Rows() + rows * kRowBytes, static_cast<size_t>(kRows - rows) * kRowBytes);
    top_ = 0;
}

void Scrollback::Add(const uint8_t* row) {
    if (capacity_ == 0) return;
    if (end_ % kBlockBytes + kPackedRowRoom > kBlockBytes) end_ += kBlockBytes - end_ % kBlockBytes;  // the next block
    if (end_ % kBlockBytes == 0) blocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes));
    const uint64_t start = end_;
    end_ += PackRow(row, blocks_.back().get() + end_ % kBlockBytes);
    if (starts_.size() < capacity_) return starts_.push_back(start);
    starts_[oldest_] = start;
    oldest_ = oldest_ + 1 == capacity_ ? 0 : oldest_ + 1;
    for (; firstBlock_ < starts_[oldest_] / kBlockBytes; ++firstBlock_) blocks_.pop_front();
}

const uint8_t* Scrollback::At(uint64_t position) const {
    return blocks_[static_cast<size_t>(position / kBlockBytes - firstBlock_)].get() + position % kBlockBytes;
}

void Scrollback::Read(size_t index, uint8_t* row) const {
    const size_t ring = oldest_ + index;
    UnpackRow(At(starts_[ring < starts_.size() ? ring : ring - starts_.size()]), row);
}

int ScrollWatch::Look(const uint8_t* video, int cursorRow0, bool poll) {
    constexpr int kLastRow = pc::video::kRows - 1;
    const int cursorRow = std::clamp(cursorRow0, 0, kLastRow);
    const bool onLastRow = cursorRow == kLastRow && lookedCursorRow_ == kLastRow;
    const int passed = std::max(std::min(cursorRow, lookedCursorRow_) - 1, 0);
    // The last row is never compared (the row being written), nor kept before it moves up.
    const int reached = std::min(std::max(cursorRow, lookedCursorRow_), kLastRow - 1);
    lookedCursorRow_ = cursorRow;
    uint8_t* looked = looked_.Rows();
    if (!poll && std::memcmp(video, looked, kRowBytes) == 0) {
        // The rows the host wrote since the last look, from the row above where the cursor was
        // to where it is, are kept fresh, so that they match once they move up.
        for (int row = passed; row <= reached; ++row)
            std::memcpy(looked + row * kRowBytes, video + row * kRowBytes, kRowBytes);
        return 0;
    }
    const ScrollSeen seen = SeeScroll(looked, video, onLastRow);
    for (int row = 0; row < seen.rows; ++row) kept_.Add(looked + row * kRowBytes);
    looked_.Take(video, seen);
    return seen.rows;
}

void ScrollWatch::Leaving(const uint8_t* video, int rows) {
    for (int row = 0; row < rows; ++row) kept_.Add(video + row * kRowBytes);
    looked_.MoveUp(rows);
}

}  // namespace host
