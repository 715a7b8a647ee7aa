#include "host/text/console_lines.h"

#include "host/text/cp437.h"

#include <algorithm>

namespace host {
namespace {

constexpr int kColumns = 80;
constexpr int kLastRow0 = 24;

}  // namespace

std::string PlainText::Translate(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (const char c : cp437) {
        const auto byte = static_cast<uint8_t>(c);
        if (pendingCr_) {
            pendingCr_ = false;
            if (byte != '\n') out += '\r';  // a lone CR goes back to the line's start
        }
        switch (byte) {
        case '\r': pendingCr_ = true, column0_ = 0; break;
        case '\n': out += '\n', row0_ = std::min(row0_ + 1, kLastRow0); break;
        case 0x00:  // telnet's CR NUL, padding
        case 0x07:  // the bell rings on its own road, never as a byte
        case 0x08:  // a plain line cannot be edited backwards
            break;
        default:
            AppendUtf8(out, Cp437ToUnicode(byte));
            if (++column0_ == kColumns) column0_ = 0, row0_ = std::min(row0_ + 1, kLastRow0);  // the line wraps
            break;
        }
        if (byte == 0x08 && column0_ > 0) --column0_;
    }
    return out;
}

std::string PlainText::MoveTo(int column0, int row0) {
    std::string blanks;
    if (row0 > row0_) {
        // Down the screen: new lines, then blanks to the column, so rows placed by position
        // (a board's menu) stay rows of their own; the line feeds take a pending CR's place.
        pendingCr_ = false;
        blanks.append(static_cast<size_t>(row0 - row0_), '\n');
        blanks.append(static_cast<size_t>(std::max(column0, 0)), ' ');
    } else if (row0 == row0_ && column0 > column0_) {
        if (pendingCr_) blanks += '\r', pendingCr_ = false;  // the blanks start from the line's start
        blanks.append(static_cast<size_t>(column0 - column0_), ' ');
    }
    column0_ = column0, row0_ = row0;
    return blanks;
}

}  // namespace host
