#include "pc/program.h"

#include <unistd.h>

#include <atomic>
#include <vector>

namespace pc {
namespace {

std::vector<std::function<void()>> exitProcs;
std::atomic<bool> breakPending{false};

void WriteFd(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

TextSink stdOutSink = [](std::string_view t) { WriteFd(1, t); };
TextSink stdErrSink = [](std::string_view t) { WriteFd(2, t); };

}  // namespace

void Terminate(int code) {
    // An exit procedure may itself end the program; each runs once.
    while (!exitProcs.empty()) {
        auto proc = std::move(exitProcs.back());
        exitProcs.pop_back();
        proc();
    }
    throw ProgramExit{code};
}

void AddExitProc(std::function<void()> proc) { exitProcs.push_back(std::move(proc)); }

void RunError(int code, std::string_view place) {
    std::string line = "Runtime error " + std::to_string(code) + " at ";
    line.append(place);
    line += '\n';
    StdErrWrite(line);
    Terminate(code);
}

void RaiseBreak() { breakPending = true; }
bool BreakPending() { return breakPending; }
void ClearBreak() { breakPending = false; }

void StdOutWrite(std::string_view text) {
    if (stdOutSink) stdOutSink(text);
}
void StdErrWrite(std::string_view text) {
    if (stdErrSink) stdErrSink(text);
}
void SetStdOutSink(TextSink sink) { stdOutSink = std::move(sink); }
void SetStdErrSink(TextSink sink) { stdErrSink = std::move(sink); }

void ResetProgram() {
    exitProcs.clear();
    breakPending = false;
}

}  // namespace pc
