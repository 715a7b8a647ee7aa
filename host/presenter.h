// The user's terminal as the PC's screen, keyboard and mouse: the shown text buffer mirrored
// with ncursesw, the terminal's keys and mouse reports fed into the BIOS keyboard and the int 33h
// driver. Every curses call of the project is behind this header.
#pragma once
#include <functional>
#include <string>

#include "host/present_view.h"

namespace host {

using StatusSource = std::function<StatusInfo()>;

// What a line closed by the far end shows over the screen until a key is pressed.
constexpr const char* kConnectionClosedNotice = "Connection closed - Alt-X to leave";

// Takes the user's terminal over and attaches the presenter to the PC. False, and nothing done,
// when standard input and output are not both a terminal or curses cannot drive it (an unknown
// TERM, or one without cursor addressing such as dumb).
// `programName` leads the terminal's title.
bool StartPresenter(StatusSource status, const std::string& programName = "RiloComm");
// Gives the user's terminal back as it was, its palette included. Safe at any time, more than
// once, before a start.
void StopPresenter();
bool PresenterRunning();
// How many rows that leave the screen's top are kept for looking back (PgUp); before the start.
void SetScrollbackRows(size_t rows);

// Around a program that needs the user's terminal (the shell escape): hands it over as it was
// before the start, cleared, with a line that says how to come back; then takes it back and
// draws the whole screen again.
void SuspendPresenter();
void ResumePresenter();
// While handed over: the program did not run, so the hand-over's words are taken off the screen.
void UnsayPresenterHandOver();
// A notice drawn over the screen (never into video memory) until the next key.
void ShowPresenterNotice(const std::string& text);

// The colours TERM offers, for programs that write colour themselves (riloscreen show).
enum class ColourDepth { None, Colours8, Colours16, Colours256, Direct };
ColourDepth TerminalColourDepth();

}  // namespace host
