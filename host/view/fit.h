// How the PC's 80x25 screen fits the user's window: which rows show, what a window too small
// says, the status line under the screen, and which mouse reports land on the PC's screen.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/view/input_decoder.h"
#include "pc/video.h"


namespace host {

// The smallest window that shows the screen: 24 of its rows.
constexpr int kLeastColumns = pc::video::kColumns;
constexpr int kLeastRows = pc::video::kRows - 1;

// The first PC row (0-based) shown in a window of `windowRows`: all 25 from row 0 where they
// fit; in 24 rows, rows 1-24, or rows 2-25 while the cursor is on row 25.
int ShownTopRow(int windowRows, int cursorRow0);
// How many PC rows the window shows (25, 24, or 0 when it is too small).
int ShownRows(int windowColumns, int windowRows);

// What a window too small for the screen shows instead, in lines of at most `columns`.
std::vector<std::string> TooSmallLines(int columns, int rows);

// What the status line under the PC's screen tells: which port, what stands behind it, carrier.
struct StatusInfo {
    std::string port;  // "COM1"
    std::string line;  // the line's own description, e.g. "telnet:bbs.example:23"; empty for nothing
    bool carrier = false;
    std::string capture;  // the file the session is captured into; empty while none is
    std::string board;  // where the board file was found; empty before it was
    bool tellsHangUp = false;  // the line says NO CARRIER itself: no notice over the screen
    unsigned carrierLosses = 0;  // how often the line has lost its carrier since the start
    std::string captureFailure;  // why a capture ended by itself (a write that failed); empty while none did
    unsigned dialFailures = 0;  // the modem's failed calls and commands so far
    std::string dialFailure;  // the last one, in the modem's words
    bool operator==(const StatusInfo&) const = default;
};

// The status line's text in `width` columns (UTF-8): the port, the carrier and the keys whole,
// the line's description shortened with an ellipsis where it does not fit.
std::string StatusLineText(const StatusInfo& info, int width);

// The help screen's lines (Alt-H), for the classic or the board mode: the terminal's keys, the mode, the port and what stands behind it,
// the capture, and the board file.
std::vector<std::string> HelpLines(const StatusInfo& info, bool boardMode = false);

// What shows, over the screen's top right, how far back the view looks: `back` rows of `kept`.
std::string ScrollbackMarker(size_t back, size_t kept, bool boardMode = false);

// A report from the terminal (its own cells) as the PC's mouse sees it, for a window that shows
// PC rows from `topRow` on, `shownRows` of them. Off the PC's screen nothing is delivered, but
// a button let go there is let go where the pointer last was (`last`), so no button stays down.
std::optional<MouseReport> ReportOnScreen(const MouseReport& report, int topRow, int shownRows,
                                          const MouseReport& last);

}  // namespace host
