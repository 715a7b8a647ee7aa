// The user's terminal as the PC's screen, keyboard and mouse: the shown text buffer mirrored
// with ncursesw, the terminal's keys and mouse reports fed into the BIOS keyboard and the int 33h
// driver. Every curses call of the project is behind this header.
#pragma once
#include <functional>
#include <string>

namespace host {

// What the status line under the PC's screen tells: which port, what stands behind it, carrier.
struct StatusInfo {
    std::string port;  // "COM1"
    std::string line;  // the line's own description, e.g. "telnet:bbs.example:23"; empty for nothing
    bool carrier = false;
    bool operator==(const StatusInfo&) const = default;
};
using StatusSource = std::function<StatusInfo()>;

// The status line's text, cut or padded to `width` columns.
std::string StatusLineText(const StatusInfo& info, int width);
// What a terminal smaller than the PC's screen shows instead.
std::string TooSmallText(int columns, int rows);

// Takes the user's terminal over and attaches the presenter to the PC. False, and nothing done,
// when standard input and output are not both a terminal or curses cannot start on it.
bool StartPresenter(StatusSource status);
// Gives the user's terminal back as it was. Safe at any time, more than once, before a start.
void StopPresenter();
bool PresenterRunning();

// Around a program that needs the user's terminal (the shell escape): hands it over as it was
// before the start, then takes it back and draws the whole screen again.
void SuspendPresenter();
void ResumePresenter();

}  // namespace host
