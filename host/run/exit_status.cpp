/*
 * Joins console text, which may arrive in pieces of any size, into lines, and sets flags from them
 * that stay set until the final status is chosen. A line is judged when its newline arrives.
 */
#include "host/run/exit_status.h"

namespace host {
namespace {

constexpr size_t kLongestLine = 120;  // longer than every text looked for

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

void StartFailures::See(std::string_view text) {
    for (const char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            SeeLine(line_);
            line_.clear();
        } else if (line_.size() < kLongestLine) {
            line_ += c;
        }
    }
}

void StartFailures::SeeLine(std::string_view line) {
    if (StartsWith(line, "Syntax:  RiloComm ")) usage_ = true;
    // The port number varies, so "FOSSIL for COM2 not loaded" is matched at both ends, the other
    // texts whole.
    if (line == "Unable to open Comm Port!!" || line == "BOARD.CLR not found" || line == "BOARD.MON not found" ||
        (StartsWith(line, "FOSSIL for COM") && EndsWith(line, " not loaded")))
        failed_ = true;
}

int StartFailures::ExitStatus(int programStatus, bool lineFailed) const {
    if (programStatus != 0) return programStatus;  // a break or a run-time error says so already
    // Usage outranks failure: with both flags set the status is 2.
    if (usage_) return kExitUsage;
    if (failed_ || lineFailed) return kExitFailed;
    return 0;
}

}  // namespace host
