// The modem's phonebook: a text file of "NAME  telnet:HOST:PORT" (or tcp:HOST:PORT) lines, one
// board a line; blank lines and lines beginning with # are passed over. A board is dialled by
// its name or its number, with punctuation and case not counted (ATDT 555-1234 finds 5551234).
// A last word `ansi=bbs` (or `ansi=classic`) after the target picks the renderer for that board.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/ansi_mode.h"

namespace host {

struct PhonebookEntry {
    std::string name;
    std::string target;  // telnet:HOST:PORT or tcp:HOST:PORT
    std::optional<pc::AnsiMode> ansi;  // ansi=bbs or ansi=classic; none: RILO_ANSI's
};

struct Phonebook {
    std::vector<PhonebookEntry> entries;
    std::vector<std::string> problems;  // "phonebook line 3: ...", one for each line that could not be read

    // The target a dialled name or number stands for.
    std::optional<std::string> Find(std::string_view dialled) const;
    // Its entry; null when none.
    const PhonebookEntry* FindEntry(std::string_view dialled) const;
};

// The most a phonebook file may hold, and the most problem lines told of one.
constexpr size_t kMostPhonebookBytes = 1024 * 1024;
constexpr size_t kMostProblemsTold = 10;

// Reads the text of a phonebook; `source` names it in the problems ("phonebook" by default).
Phonebook ParsePhonebook(std::string_view text, const std::string& source = "phonebook");

// Reads the file at `path`: a regular file of at most kMostPhonebookBytes, else a problem says
// what it is; a missing file is a problem only when `mustExist` (one the user named).
Phonebook LoadPhonebook(const std::string& path, bool mustExist);

// ~/.config/rilocomm/phonebook, under XDG_CONFIG_HOME when that is set.
std::string DefaultPhonebookPath();

}  // namespace host
