// Where a deliverable's entry meets Linux: settings, lines, signals, standard output, the
// presenter; then the program runs on the PC and its exit status comes back.
#pragma once
#include <functional>
#include <string_view>
#include <vector>

struct termios;

namespace host {

enum class Program { RiloComm, RiloCommF, Rilomain };

// Descriptors besides the lines that end the PC's idle wait when readable (the user's terminal).
void WatchFd(int fd);
void UnwatchFd(int fd);
const std::vector<int>& WatchedFds();
// True when the idle wait last found `fd` readable; the call clears it.
bool TakeFdReady(int fd);

// Writes all of `text` to `fd`, retrying short and interrupted writes; gives up if it fails.
void WriteFully(int fd, std::string_view text);

// Every signal the program takes is handled in this module. The presenter's two: a change of the
// window's size, noted for it to take (SIGWINCH, while it watches), and a crash (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT), which first writes `reset` to standard output and puts back the
// terminal's `modes`, so the user's terminal is not left raw on the alternate screen.
void WatchWindowChanges();
void UnwatchWindowChanges();
bool TakeWindowChange();  // true once after each change; the call clears it
void ArmCrashReset(std::string_view reset, const termios& modes);
void DisarmCrashReset();

int RunProgram(Program program, int argc, char** argv, const std::function<void()>& body);

}  // namespace host
