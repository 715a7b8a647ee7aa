// Where a deliverable's entry meets Linux: settings, lines, signals, standard output, the
// presenter; then the program runs on the PC and its exit status comes back.
#pragma once
#include <functional>
#include <vector>

namespace host {

enum class Program { RiloComm, RiloCommF, Rilomain };

// Descriptors besides the lines that end the PC's idle wait when readable (the user's terminal).
void WatchFd(int fd);
void UnwatchFd(int fd);
const std::vector<int>& WatchedFds();
// True when the idle wait last found `fd` readable; the call clears it.
bool TakeFdReady(int fd);

int RunProgram(Program program, int argc, char** argv, const std::function<void()>& body);

}  // namespace host
