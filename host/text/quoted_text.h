// Text that quotes a file, a host or a setting on its way to the user's terminal or standard
// error: every control byte and every byte that is not UTF-8 written as \xNN, and cut short, so
// that a hostile phonebook or host name can neither drive the terminal nor flood it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// A line of a message is cut after this many bytes of what it quotes.
constexpr size_t kQuotedLineBytes = 300;

// One line: printable, at most `most` bytes of `text` (then "...").
std::string QuotedLine(std::string_view text, size_t most = kQuotedLineBytes);
// Every line of `text` (ended by LF) as QuotedLine shows it; the line ends kept.
std::string QuotedLines(std::string_view text, size_t most = kQuotedLineBytes);

}  // namespace host
