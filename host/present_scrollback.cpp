#include "host/present_scrollback.h"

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

int RowsScrolledUp(const uint8_t* before, const uint8_t* after, bool cursorStayedOnLastRow) {
    if (std::memcmp(before, after, kRowBytes) == 0) return 0;  // the top row stayed: no scroll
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
        if (shown > 2 * differing || (differing == 0 && cursorStayedOnLastRow)) return shift;
    }
    return 0;
}

void Scrollback::Add(const uint8_t* row) {
    if (capacity_ == 0) return;
    const uint8_t fill = row[kRowBytes - 1];
    int length = kColumns;
    while (length > 0 && row[(length - 1) * 2] == ' ' && row[(length - 1) * 2 + 1] == fill) --length;
    starts_.push_back(dropped_ + bytes_.size());
    bytes_.push_back(static_cast<uint8_t>(length));
    bytes_.push_back(fill);
    for (int c = 0; c < length; ++c) bytes_.push_back(row[c * 2]);
    for (int c = 0; c < length;) {
        const uint8_t attribute = row[c * 2 + 1];
        int run = 1;
        while (c + run < length && row[(c + run) * 2 + 1] == attribute) ++run;
        bytes_.push_back(static_cast<uint8_t>(run));
        bytes_.push_back(attribute);
        c += run;
    }
    if (starts_.size() <= capacity_) return;
    const auto gone = static_cast<size_t>(starts_[1] - starts_[0]);
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(gone));
    dropped_ += gone;
    starts_.pop_front();
}

void Scrollback::Read(size_t index, uint8_t* row) const {
    auto at = bytes_.begin() + static_cast<std::ptrdiff_t>(starts_[index] - dropped_);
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
