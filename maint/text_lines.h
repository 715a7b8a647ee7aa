// Text files line by line, as the game writes them: lines end with CR LF (a lone LF is taken
// as a line end too), integers in plain decimal. A read or write failure, and a malformed
// or out-of-range integer, end the program with a run-time error naming the file and line.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos_files.h"

namespace maint {

struct TextIn {
    pc::dos::Handle handle = -1;
    std::string name;  // for the place of a run-time error
    std::array<char, 4096> buffer;
    uint32_t length = 0, pos = 0;
    bool atEnd = false;  // the file holds nothing past `length`
    int line = 1;  // the line the next character belongs to
    int integerLine = 0;  // the line the last integer read stood on
    // Set when a read found nothing left where a field should be: the file ended before it, at
    // its line `endedAt` (a last line without its line end counts as a line).
    bool ranOut = false;
    int endedAt = 0;
    char lastByte = '\n';  // the last byte of the buffer before the one now held
};

// Opens `name` for reading; the DOS error code, 0 on success (then `in` is ready at line 1).
int OpenText(TextIn& in, std::string_view name);
void CloseText(TextIn& in);

// Skips codes 0 to 32 (line ends too), reads the run up to the next such code, drops the
// rest of that line. A missing integer at the end of the file reads 0 (and sets endedAt).
int16_t ReadInteger(TextIn& in);
// The line up to its end, cut to `maxLength`; empty past the end of the file.
std::string ReadText(TextIn& in, size_t maxLength);
// The line's first character; CR for an empty line, Ctrl-Z past the end of the file.
char ReadChar(TextIn& in);
// A whole line taken as a 32-bit signed decimal (leading spaces allowed); 0 when it is none.
int32_t ReadHolding(TextIn& in);

// Parses an optionally signed decimal, all of `text`; false when it is not one or leaves int32.
bool ParseDecimal(std::string_view text, int32_t& value);

// Output goes into a buffer and reaches the file in large writes; a handle of -1 means DOS
// standard output.
struct TextOut {
    pc::dos::Handle handle = -1;
    std::string name;
    std::array<char, 65536> buffer;
    uint32_t length = 0;
};

void WriteRaw(TextOut& out, std::string_view text);
void WriteLine(TextOut& out, std::string_view text);
void WriteIntegerLine(TextOut& out, int32_t value);
void WriteCharLine(TextOut& out, char c);
void FlushText(TextOut& out);

}  // namespace maint
