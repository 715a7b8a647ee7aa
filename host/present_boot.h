// The full-screen view around a terminal program's run: console text goes to standard output
// as plain lines until the main loop begins, then the presenter takes the user's terminal (or,
// where curses cannot drive it, the plain view reads its keys raw), and at every exit the
// terminal is given back before anything is told on standard error.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "host/presenter.h"
#include "pc/program.h"
#include "pc/serial_line.h"

namespace host {

struct Settings;

// A view other than the user's terminal, for the settings that ask for one (RILO_VIEW=web). A
// deliverable that has one sets it before the run; its start says on standard error why it
// cannot serve, and the run then ends.
struct OtherView {
    std::function<bool(const Settings&, StatusSource)> start;
    std::function<void()> stop, suspend, resume;
    std::function<void(const std::string&)> notice;
    std::function<bool()> running;
};
void SetOtherView(OtherView view);
// The settings that choose the view; before the view starts.
void ChooseView(const Settings& settings);

// Readies the view for a run: `lines` are the COM ports' lines (the status line names the one
// the command line chose), `lineMode` the standard output sink used until the view starts.
void ArmPresenter(int argc, char** argv, const std::array<pc::SerialLine*, 4>& lines, pc::TextSink lineMode);
// Starts the view (the terminal's main loop has begun) and mutes the line-mode output; on a
// terminal curses cannot drive, the plain view instead, said once on standard error.
void StartFullScreenView();
// True once the main loop has begun: the program's own start-up words are behind it.
bool MainLoopStarted();
// Ends the view if it runs and gives standard output back to line mode. Safe at any time.
void ReleaseUserTerminal();

}  // namespace host
