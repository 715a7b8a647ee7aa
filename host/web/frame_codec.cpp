/*
 * Turns the difference between two frames into a compact message, and applies such a message to a
 * frame. Encode gathers the changed spans, joins near ones into runs and writes the header and the
 * cells; EncodeFrame tries it with and without the scroll and keeps the shorter result. Both
 * directions use the same ScrollUp, so the frame the encoder compares against is the one the
 * decoder has built before it writes the runs.
 */
#include "host/web/frame_codec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace host::web {
namespace {

constexpr int kColumns = pc::video::kColumns;
constexpr int kRows = pc::video::kRows;
constexpr int kRowBytes = kColumns * 2;
constexpr size_t kHeaderBytes = 7;
constexpr size_t kRunHeaderBytes = 3;
// Two runs this close are sent as one: a cell resent costs less than a run's header.
constexpr int kMergeGap = 1;

void PutRun(std::string& out, const Frame& now, int row, int first, int last) {
    out += static_cast<char>(row);
    out += static_cast<char>(first);
    out += static_cast<char>(last - first + 1);
    out.append(reinterpret_cast<const char*>(now.cells.data() + (row * kColumns + first) * 2),
               static_cast<size_t>(last - first + 1) * 2);
}

std::string Encode(const Frame& base, const Frame& now, int scrolled, bool whole, bool monochrome) {
    std::vector<Span> spans;
    if (whole) {
        // Nothing is compared here: 25 runs of 80 cells come to 7 + 25 * (3 + 160) = 4082 bytes,
        // which the reserve below covers.
        for (int row = 0; row < kRows; ++row) spans.push_back({row, 0, kColumns - 1});
    } else {
        DiffFrames(base, now, spans);
    }
    std::vector<Span> runs;
    for (const Span& s : spans) {
        // Runs join only within a row. One ending at column 10 and the next starting at 12 leave a
        // gap of 1, so cell 11 goes along for 2 bytes where another header would take 3.
        if (!runs.empty() && runs.back().row0 == s.row0 && s.first0 - runs.back().last0 - 1 <= kMergeGap)
            runs.back().last0 = s.last0;
        else
            runs.push_back(s);
    }
    std::string out;
    out.reserve(kHeaderBytes + runs.size() * kRunHeaderBytes + (whole ? now.cells.size() : 0));
    out += static_cast<char>(kFrameMessage);
    out += static_cast<char>((whole ? kFrameWhole : 0) | (now.cursorVisible ? kFrameCursorShown : 0) |
                             (monochrome ? kFrameMonochrome : 0));
    out += static_cast<char>(now.cursorColumn0);
    out += static_cast<char>(now.cursorRow0);
    out += static_cast<char>(scrolled);
    // One byte would not do: with gaps of two cells a row can hold 27 runs, and a screen 675.
    out += static_cast<char>(runs.size() & 0xFF);
    out += static_cast<char>(runs.size() >> 8);
    for (const Span& r : runs) PutRun(out, now, r.row0, r.first0, r.last0);
    return out;
}

}  // namespace

void ScrollUp(Frame& frame, int rows) {
    rows = std::clamp(rows, 0, kRows);
    uint8_t* cells = frame.cells.data();
    // The two ranges overlap for small shifts, which memcpy does not allow. With rows at 25
    // nothing moves and the loop blanks the whole screen.
    std::memmove(cells, cells + rows * kRowBytes, static_cast<size_t>(kRows - rows) * kRowBytes);
    for (int i = (kRows - rows) * kColumns; i < kRows * kColumns; ++i) cells[i * 2] = ' ', cells[i * 2 + 1] = 0x07;
}

std::string EncodeFrame(const Frame& sent, const Frame& now, int scrolled, bool monochrome) {
    std::string plain = Encode(sent, now, 0, false, monochrome);
    // A shift of 25 rows or more leaves no row to reuse, and DecodeFrame refuses it.
    if (scrolled <= 0 || scrolled >= kRows) return plain;
    Frame moved = sent;
    ScrollUp(moved, scrolled);
    std::string shifted = Encode(moved, now, scrolled, false, monochrome);
    return shifted.size() < plain.size() ? shifted : plain;
}

std::string EncodeWholeFrame(const Frame& now, bool monochrome) { return Encode(now, now, 0, true, monochrome); }

bool DecodeFrame(std::string_view m, Frame& frame) {
    if (m.size() < kHeaderBytes || static_cast<uint8_t>(m[0]) != kFrameMessage) return false;
    const auto byte = [&m](size_t i) { return static_cast<uint8_t>(m[i]); };
    const int scrolled = byte(4);
    if (byte(2) >= kColumns || byte(3) >= kRows || scrolled >= kRows) return false;
    // The work is done on a copy, so a message refused halfway leaves `frame` as it was.
    Frame next = frame;
    ScrollUp(next, scrolled);
    next.cursorVisible = byte(1) & kFrameCursorShown;
    next.cursorColumn0 = byte(2);
    next.cursorRow0 = byte(3);
    size_t at = kHeaderBytes;
    for (size_t runs = byte(5) | byte(6) << 8; runs > 0; --runs) {
        // `at` never passes m.size(), since each advance is checked first; otherwise this unsigned
        // subtraction would wrap.
        if (m.size() - at < kRunHeaderBytes) return false;
        const int row = byte(at), first = byte(at + 1), count = byte(at + 2);
        at += kRunHeaderBytes;
        if (row >= kRows || count == 0 || first + count > kColumns || m.size() - at < static_cast<size_t>(count) * 2)
            return false;
        std::memcpy(next.cells.data() + (row * kColumns + first) * 2, m.data() + at, static_cast<size_t>(count) * 2);
        at += static_cast<size_t>(count) * 2;
    }
    // Bytes left over after the last run make the message malformed too.
    if (at != m.size()) return false;
    frame = next;
    return true;
}

std::string EncodeText(MessageType type, std::string_view text) {
    std::string out(1, static_cast<char>(type));
    out += text;
    return out;
}

std::string EncodeSetup(const std::string& glyphRows, int glyphHeight, const std::array<char32_t, 256>& unicode) {
    std::string out(1, static_cast<char>(kSetupMessage));
    // Height 0 tells the reader that no glyph bytes follow and the code points come next.
    out += static_cast<char>(glyphRows.empty() ? 0 : glyphHeight);
    out += glyphRows;
    // Low byte first: U+2500 goes out as 00 25 00 00.
    for (char32_t cp : unicode)
        for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((cp >> shift) & 0xFF);
    return out;
}

}  // namespace host::web
