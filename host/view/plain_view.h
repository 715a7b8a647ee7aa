// The view for a terminal that curses cannot drive (TERM=dumb, or a kind the terminal database
// does not know): the console's text stays plain lines, but keys are read raw as in the full
// view, so Alt-X leaves and every key reaches the host.
#pragma once
#include "host/view/curses/curses_view.h"

namespace host {

// Puts standard input in raw mode and starts reading keys. False when it is not a terminal.
bool StartPlainView(StatusSource status);
// Gives the terminal its modes back. Safe at any time.
void StopPlainView();
bool PlainViewRunning();
// Around the shell escape: the terminal's own modes while the command interpreter runs.
void SuspendPlainView();
void ResumePlainView();

}  // namespace host
