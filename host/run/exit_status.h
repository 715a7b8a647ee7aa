// The exit status a terminal program ends with, so that a script or a BBS menu that starts it
// can tell a failure from a good end. The program's own words stay as they are; the status says
// which kind of end it was:
//
//   0    Alt-X, or the host's ESC Q
//   1    "Unable to open Comm Port!!", "FOSSIL for COMn not loaded", "BOARD.CLR not found"
//        (or BOARD.MON), or the line behind the program's port could not be opened
//   2    the usage screen
//   255  a break (Ctrl-Break, SIGINT, SIGTERM, SIGHUP)
//   N    "Runtime error N": the DOS run-time's error number
#pragma once
#include <string>
#include <string_view>

namespace host {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Reads the program's console text up to its main loop for the failures it answers itself.
class StartFailures {
public:
    void See(std::string_view text);
    // The status for a program that ended with `programStatus`, its line open or not.
    int ExitStatus(int programStatus, bool lineFailed) const;

private:
    void SeeLine(std::string_view line);

    std::string line_;  // the line being written, up to a bound
    bool usage_ = false;
    bool failed_ = false;
};

}  // namespace host
