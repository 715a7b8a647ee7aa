/*
 * Works out which part of the PC's screen a window shows, words the texts around it, and maps
 * mouse reports back to the PC's cells. No state is kept here. Drawing and ReportOnScreen need the
 * same topRow and shownRows, or a click lands on another row than the one seen.
 */
#include "host/view/fit.h"

#include <sstream>

#include "pc/video.h"

namespace host {

// Shifts by one row at most: a window shorter than the PC's screen gives up the top row only while
// the cursor is on the last, to keep it in sight.
int ShownTopRow(int windowRows, int cursorRow0) {
    if (windowRows >= pc::video::kRows) return 0;
    return cursorRow0 >= pc::video::kRows - 1 ? 1 : 0;
}

// Gives 0 for a window too small, which makes ComposeModel show TooSmallLines instead of the PC's
// screen.
int ShownRows(int windowColumns, int windowRows) {
    if (windowColumns < kLeastColumns || windowRows < kLeastRows) return 0;
    return windowRows >= pc::video::kRows ? pc::video::kRows : kLeastRows;
}

std::vector<std::string> TooSmallLines(int columns, int rows) {
    const std::string text = "The terminal needs 80x24; this window is " + std::to_string(columns) + "x" +
                             std::to_string(rows) + ". Enlarge the window, or press Alt-X to leave.";
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word, line;
    // At least 1, since with 0 the splitting loop below would cut off empty pieces for ever.
    const size_t width = columns > 0 ? static_cast<size_t>(columns) : 1;
    while (words >> word) {
        // The 1 is the blank between words: at width 10, "The" and "terminal" need 12, so "The"
        // goes out alone. This also empties `line` before an overlong word is split, keeping the
        // order.
        if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(std::move(line)), line.clear();
        while (word.size() > width) lines.push_back(word.substr(0, width)), word.erase(0, width);
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string StatusLineText(const StatusInfo& info, int width) {
    if (width <= 0) return {};
    const std::string fixed = " " + (info.port.empty() ? std::string("no port") : info.port) + "  " +
                              (info.carrier ? "carrier" : "no carrier") + (info.capture.empty() ? "" : "  capturing") +
                              "  |  Alt-H help  Alt-X exit  |  ";
    std::string line = info.line.empty() ? "nothing on the port" : info.line;
    const size_t room = static_cast<size_t>(width) > fixed.size() ? width - fixed.size() : 0;
    if (line.size() > room) {
        // The ellipsis is one column but several bytes, so this branch does not pad by size. With
        // no port, carrier or capture `fixed` is 52 long; width 60 leaves 8: seven characters and
        // the ellipsis.
        line.resize(room > 0 ? room - 1 : 0);
        if (room > 0) line += "\u2026";
        return fixed.substr(0, std::min(fixed.size(), static_cast<size_t>(width))) + line;
    }
    std::string text = fixed + line;
    text.resize(static_cast<size_t>(width), ' ');
    return text;
}

// ComposeHelp indents these by two, cuts them at its box's width and, short of rows, drops them
// from the end, where the line on closing the help stands.
std::vector<std::string> HelpLines(const StatusInfo& info, bool board) {
    const std::string port = info.port.empty() ? "none named on the command line" : info.port;
    std::vector<std::string> lines = {
        "Keys of the terminal",
        "  Alt-X          leave the terminal",
        "  Alt-J          a shell, the line kept open; type exit to come back",
        "  Alt-C          start or stop a capture of what the host sends",
        "  Alt-H          this help",
    };
    if (board) {
        lines.insert(lines.end(), {
                                      "  Shift-PgUp,    look back at the rows that scrolled off (and the",
                                      "  Shift-PgDn     mouse wheel); any other key comes back",
                                      "  cursor keys    Home, End, Ins, Del, PgUp, PgDn, F1-F12 go to the board",
                                  });
    } else {
        lines.insert(lines.end(), {
                                      "  PgUp, PgDn     look back at the rows that scrolled off (Shift too,",
                                      "                 and the mouse wheel); any other key comes back",
                                  });
    }
    lines.insert(lines.end(), {
        "  mouse click    sends the menu key, number or word under it",
        "",
        board ? "ANSI             board mode, for boards' menus (RILO_ANSI=classic: game's)"
              : "ANSI             classic (RILO_ANSI=bbs: board mode, for boards' menus)",
        "Port             " + port + (info.carrier ? ", carrier" : ", no carrier"),
        "Behind it        " + (info.line.empty() ? std::string("nothing") : info.line),
        "Capture          " + (info.capture.empty() ? std::string("off") : "into " + info.capture),
        "Board file       " + (info.board.empty() ? std::string("not loaded") : info.board),
        "",
        "Any key closes this help.",
    });
    return lines;
}

std::string ScrollbackMarker(size_t back, size_t kept, bool boardMode) {
    // In the board mode PgUp and PgDn are the board's keys, and leave the look-back.
    return " Scrollback: " + std::to_string(back) + " of " + std::to_string(kept) + " rows back  " +
           (boardMode ? "Shift-PgUp/PgDn" : "PgUp PgDn") + "  any other key: live ";
}

std::optional<MouseReport> ReportOnScreen(const MouseReport& report, int topRow, int shownRows,
                                          const MouseReport& last) {
    const int row0 = report.row0 + topRow;
    if (report.column0 >= 0 && report.column0 < pc::video::kColumns && report.row0 >= 0 && report.row0 < shownRows &&
        row0 < pc::video::kRows)
        return MouseReport{report.column0, row0, report.buttons};
    // Off the screen only a release counts, told at the last place so that the button does not
    // seem held. Buttons 1 then 0 give 1, a release; 0 then 1 give 0, and the press is dropped.
    // `last` must already be in PC rows: topRow is not added.
    if ((last.buttons & ~report.buttons) != 0) return MouseReport{last.column0, last.row0, report.buttons};
    return std::nullopt;
}

}  // namespace host
