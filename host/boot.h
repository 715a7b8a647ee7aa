// Where a deliverable's entry meets Linux: settings, lines, signals, standard output, the
// presenter; then the program runs on the PC and its exit status comes back.
#pragma once
#include <functional>
#include <string_view>
#include <vector>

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

int RunProgram(Program program, int argc, char** argv, const std::function<void()>& body);

}  // namespace host
