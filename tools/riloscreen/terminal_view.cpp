#include "tools/riloscreen/terminal_view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/text/cp437.h"
#include "host/view/colours.h"

namespace riloscreen {
namespace {

// SGR parameters for a PC colour; `base` 30 for the foreground, 40 for the background.
void AppendColour(std::string& out, int base, int pc, host::ColourDepth depth) {
    const host::Rgb c = host::VgaColour(pc);
    const int ansi = host::AnsiColour(pc);
    switch (depth) {
    case host::ColourDepth::Direct:
        out += ";" + std::to_string(base + 8) + ";2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" +
               std::to_string(c.b);
        break;
    case host::ColourDepth::Colours256:
        out += ";" + std::to_string(base + 8) + ";5;" + std::to_string(host::Nearest256(c));
        break;
    case host::ColourDepth::Colours16: out += ";" + std::to_string((ansi & 8 ? base + 60 : base) + (ansi & 7)); break;
    case host::ColourDepth::Colours8:
        if (base == 30 && (ansi & 8)) out += ";1";
        out += ";" + std::to_string(base + (ansi & 7));
        break;
    case host::ColourDepth::None: break;
    }
}

// The SGR sequence of an attribute byte, from the terminal's defaults.
void AppendLook(std::string& out, uint8_t attr, host::ColourDepth depth) {
    out += "\x1b[0";
    if (attr & 0x80) out += ";5";
    if (depth == host::ColourDepth::None) {
        if (attr & 0x08) out += ";1";
        if (((attr >> 4) & 7) > (attr & 7)) out += ";7";
    }
    AppendColour(out, 30, attr & 0x0F, depth);
    AppendColour(out, 40, (attr >> 4) & 0x07, depth);
    out += 'm';
}

// Cells first0..last0 of a row, each look set where it changes from `look` (-1: unknown).
void AppendCells(std::string& out, const uint8_t* row, int first0, int last0, int& look, host::ColourDepth depth) {
    for (int column = first0; column <= last0; ++column) {
        const uint8_t ch = row[column * 2];
        const uint8_t attr = row[column * 2 + 1];
        if (attr != look) {
            AppendLook(out, attr, depth);
            look = attr;
        }
        host::AppendUtf8(out, host::Cp437ToUnicode(ch));
    }
}

constexpr int kRowBytes = pc::video::kColumns * 2;

const uint8_t* Row(const host::Frame& frame, int row0) { return frame.cells.data() + row0 * kRowBytes; }

// How many rows of `now` are rows of `last` moved up by `by`.
int RowsMovedUp(const host::Frame& last, const host::Frame& now, int by) {
    int same = 0;
    for (int row = 0; row + by < pc::video::kRows; ++row)
        same += std::memcmp(Row(now, row), Row(last, row + by), kRowBytes) == 0;
    return same;
}

// The lines `now` is `last` scrolled up by, where that keeps more rows than staying put; else 0.
int ScrolledBy(const host::Frame& last, const host::Frame& now) {
    int best = 0, bestSame = RowsMovedUp(last, now, 0);
    for (int by = 1; by < pc::video::kRows; ++by) {
        const int same = RowsMovedUp(last, now, by);
        if (same > bestSame) best = by, bestSame = same;
    }
    return best;
}

}  // namespace

std::string TerminalView(const ScreenImage& image, host::ColourDepth depth) {
    std::string out;
    for (int row = 0; row < pc::video::kRows; ++row) {
        int look = -1;
        AppendCells(out, image.data() + row * kRowBytes, 0, pc::video::kColumns - 1, look, depth);
        out += "\x1b[0m\n";
    }
    return out;
}

std::string TerminalUpdate(const host::Frame& last, const host::Frame& now, const WindowFit& fit,
                           host::ColourDepth depth, bool whole) {
    std::vector<host::Span> spans;
    std::string out;
    if (whole) {
        // Every shown cell is drawn over, so nothing is erased: an erase of the display would
        // put the window's rows into some terminals' scrollback (tmux's) at each redraw.
        for (int row = 0; row < pc::video::kRows; ++row) spans.push_back({row, 0, pc::video::kColumns - 1});
    } else if (const int by = fit.topRow0 == 0 && fit.rows == pc::video::kRows ? ScrolledBy(last, now) : 0) {
        // A host's scroll as the terminal's own, within the 25 rows: a few bytes where
        // redrawing would send the whole screen. Only the rows it brings in are drawn then.
        out += "\x1b[0m\x1b[1;25r\x1b[25;1H" + std::string(by, '\n') + "\x1b[r";
        host::Frame scrolled = last;
        std::memmove(scrolled.cells.data(), Row(last, by), (pc::video::kRows - by) * kRowBytes);
        for (int row = pc::video::kRows - by; row < pc::video::kRows; ++row)
            for (int i = 0; i < kRowBytes; ++i)
                scrolled.cells[row * kRowBytes + i] = static_cast<uint8_t>(~now.cells[row * kRowBytes + i]);
        host::DiffFrames(scrolled, now, spans);
    } else {
        host::DiffFrames(last, now, spans);
    }
    int look = -1;
    for (const host::Span& span : spans) {
        const int line = span.row0 - fit.topRow0;
        if (line < 0 || line >= fit.rows || span.first0 >= fit.columns) continue;
        out += "\x1b[" + std::to_string(line + 1) + ";" + std::to_string(span.first0 + 1) + "H";
        AppendCells(out, Row(now, span.row0), span.first0, std::min(span.last0, fit.columns - 1), look, depth);
    }
    return out;
}

}  // namespace riloscreen
