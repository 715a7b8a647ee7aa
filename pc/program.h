// How a program ends on the PC, as the DOS run time ends it: exit procedures, run-time errors
// with their numbers, Ctrl-Break, and DOS's standard output and error.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace pc {

// Thrown by Terminate and caught by the deliverable's entry, which returns `code` as exit status.
struct ProgramExit {
    int code;
};

// The DOS error numbers (and the run time's own) that these programs can meet.
namespace runerror {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kNotEnoughMemory = 8;
constexpr int kInvalidFormat = 11;  // program execution: not a program DOS can load
constexpr int kDiskReadError = 100;
constexpr int kDiskWriteError = 101;
constexpr int kFileNotAssigned = 102;
constexpr int kFileNotOpen = 103;
constexpr int kInvalidNumericFormat = 106;
constexpr int kRangeCheck = 201;
}  // namespace runerror

// Runs the exit procedures (the last added first), then ends the program with `code`.
[[noreturn]] void Terminate(int code);
void AddExitProc(std::function<void()> proc);

// "Runtime error N at PLACE" on standard error, then Terminate(N); PLACE as Printable shows it.
[[noreturn]] void RunError(int code, std::string_view place);

// `text` for a message: control bytes and bytes that are not UTF-8 written as \xNN, so that a
// file name never reaches a terminal raw.
std::string Printable(std::string_view text);

// Ctrl-Break: raised by the host (SIGINT), acted on by the console at its next key read or write.
void RaiseBreak();
bool BreakPending();
void ClearBreak();

// DOS standard output and standard error. The host decides where they go.
using TextSink = std::function<void(std::string_view)>;
void StdOutWrite(std::string_view text);
bool StdOutTaken();  // a sink is set: what is written goes somewhere
void StdErrWrite(std::string_view text);
void SetStdOutSink(TextSink sink);
void SetStdErrSink(TextSink sink);

void ResetProgram();  // clears exit procedures and the break flag

}  // namespace pc
