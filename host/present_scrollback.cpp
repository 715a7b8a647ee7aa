#include "host/present_scrollback.h"

#include <array>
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
    // A burst's scroll: one row up, the rest unchanged, told by one compare.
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
        // Under the shift the rows above the bottom two and those that came in are the same.
        const int alike = kRows - 1 - seen.rows;
        std::memcpy(Rows() + alike * kRowBytes, video + alike * kRowBytes,
                    static_cast<size_t>(kRows - alike) * kRowBytes);
        return;
    }
    top_ = 0;  // at the end of the room, or rows unlike: a whole copy
    std::memcpy(rows_.data(), video, pc::video::kScreenBytes);
}

void Scrollback::Add(const uint8_t* row) {
    if (capacity_ == 0) return;
    // The longest row: its length and fill, 80 characters, 80 runs of one cell.
    std::array<uint8_t, 2 + kColumns * 3> shortened;
    const uint8_t fill = row[kRowBytes - 1];
    int length = kColumns;
    while (length > 0 && row[(length - 1) * 2] == ' ' && row[(length - 1) * 2 + 1] == fill) --length;
    uint8_t* out = shortened.data();
    *out++ = static_cast<uint8_t>(length);
    *out++ = fill;
    for (int c = 0; c < length; ++c) *out++ = row[c * 2];
    for (int c = 0; c < length;) {
        const uint8_t attribute = row[c * 2 + 1];
        int run = 1;
        while (c + run < length && row[(c + run) * 2 + 1] == attribute) ++run;
        *out++ = static_cast<uint8_t>(run);
        *out++ = attribute;
        c += run;
    }
    starts_.push_back(dropped_ + bytes_.size());
    bytes_.insert(bytes_.end(), shortened.data(), out);
    if (Size() <= capacity_) return;
    ++first_;
    // Moved out once they take a quarter of the bytes: a few bytes moved for each kept, and little
    // memory held by rows gone.
    const auto gone = static_cast<size_t>(starts_[first_] - dropped_);
    if (gone * 4 < bytes_.size()) return;
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(gone));
    dropped_ += gone;
    starts_.erase(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(first_));
    first_ = 0;
}

void Scrollback::Read(size_t index, uint8_t* row) const {
    const uint8_t* at = bytes_.data() + (starts_[first_ + index] - dropped_);
    const int length = *at++;
    const uint8_t fill = *at++;
    for (int c = 0; c < length; ++c) row[c * 2] = *at++;
    for (int c = 0; c < length;) {
        const int run = *at++;
        const uint8_t attribute = *at++;
        for (int i = 0; i < run; ++i) row[(c + i) * 2 + 1] = attribute;
        c += run;
    }
    for (int c = length; c < kColumns; ++c) row[c * 2] = ' ', row[c * 2 + 1] = fill;
}

}  // namespace host
