/*
 * Keeps the state behind a program's end and its text output: a stack of exit procedures, a break
 * flag and two replaceable sinks, which start on descriptors 1 and 2. A run-time error is written
 * to the error sink with its place escaped, then goes through Terminate, which empties the stack
 * and leaves by throwing ProgramExit.
 */
#include "pc/program.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace pc {
namespace {

std::vector<std::function<void()>> exitProcs;
std::atomic<bool> breakPending{false};

// A write may take only part of the text, so the loop goes on with the rest; an error or a zero
// count ends it and drops what is left.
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
        // Taken off the list before the call, so that a nested Terminate goes on with the next
        // procedure instead of running this one again.
        auto proc = std::move(exitProcs.back());
        exitProcs.pop_back();
        proc();
    }
    throw ProgramExit{code};
}

void AddExitProc(std::function<void()> proc) { exitProcs.push_back(std::move(proc)); }

void RunError(int code, std::string_view place) {
    std::string line = "Runtime error " + std::to_string(code) + " at ";
    line += Printable(place);
    line += '\n';
    StdErrWrite(line);
    Terminate(code);
}

std::string Printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A whole UTF-8 sequence of a character that is not a control stays as it is.
        const size_t length = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 && c < 0xf0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
        size_t n = 1;
        while (length && n < length && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xc0) == 0x80)
            ++n;
        uint32_t code = length == 2 ? c & 0x1f : length == 3 ? c & 0x0f : c & 0x07;
        for (size_t k = 1; k < n; ++k) code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        const bool whole = length && n == length;
        // Refuses overlong forms: E0 80 80 decodes to 0, below 0x800. Two-byte leads start at C2,
        // so they need no test.
        const bool shortest = (length == 2) || (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000);
        const bool valid = whole && shortest && code <= 0x10ffff && !(code >= 0xd800 && code < 0xe000);
        // C3 A9 gives E9h and is kept; C2 85 gives 85h, a control, and is escaped.
        if (valid && code >= 0xa0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            // Only this byte is escaped; the scan resumes at the next one, which may begin a valid
            // character.
            escape(c);
            ++i;
        }
    }
    return out;
}

void RaiseBreak() { breakPending = true; }
bool BreakPending() { return breakPending; }
void ClearBreak() { breakPending = false; }

void StdOutWrite(std::string_view text) {
    if (stdOutSink) stdOutSink(text);
}
bool StdOutTaken() { return static_cast<bool>(stdOutSink); }
void StdErrWrite(std::string_view text) {
    if (stdErrSink) stdErrSink(text);
}
void SetStdOutSink(TextSink sink) { stdOutSink = std::move(sink); }
void SetStdErrSink(TextSink sink) { stdErrSink = std::move(sink); }

// The sinks stay as they were set.
void ResetProgram() {
    exitProcs.clear();
    breakPending = false;
}

}  // namespace pc
