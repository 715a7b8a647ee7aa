// Every signal the program takes is handled here: the break signals, a change of the window's
// size, and a crash that must give the user's terminal back first.
#pragma once
#include <string_view>

struct termios;

namespace host {

// SIGINT, SIGTERM and SIGHUP break the program's run on the PC; SIGPIPE and SIGXFSZ fail the
// write that met them instead of ending the run.
void InstallSignals();

// The view's two: a change of the window's size, noted for it to take (SIGWINCH, while it
// watches), and a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), which first writes `reset` to
// standard output and puts back the terminal's `modes`, so the user's terminal is not left raw on
// the alternate screen.
void WatchWindowChanges();
void UnwatchWindowChanges();
bool TakeWindowChange();  // true once after each change; the call clears it
void ArmCrashReset(std::string_view reset, const termios& modes);
void DisarmCrashReset();

}  // namespace host
