/*
 * Turns phonebook text into entries and problems, and finds entries by a reduced form of their
 * names. LoadPhonebook reads the file and hands its text to ParsePhonebook, which cuts each line
 * from its right end and checks the target before it keeps an entry. Stored and dialled names are
 * reduced by the same function, so they can be compared as plain strings.
 */
#include "host/phonebook.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace host {
namespace {

// What a name or number is matched by: its letters and digits, in one case.
std::string Key(std::string_view s) {
    std::string key;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The last word of `line`, taken off it with the blanks before it.
std::string_view LastWord(std::string_view& line) {
    // From "My Board  tcp:h:23" this returns "tcp:h:23" and leaves "My Board"; a line of one word
    // is left empty. Both are views into the caller's text, not copies.
    size_t split = line.size();
    while (split > 0 && !IsBlank(line[split - 1])) --split;
    const std::string_view word = line.substr(split);
    line = line.substr(0, split);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    return word;
}

// Why `target` is not a line the modem can dial; empty when it is.
std::string TargetProblem(std::string_view target) {
    std::string_view rest;
    if (target.substr(0, 7) == "telnet:")
        rest = target.substr(7);
    else if (target.substr(0, 4) == "tcp:")
        rest = target.substr(4);
    else
        return "'" + std::string(target) + "' is not telnet:HOST:PORT or tcp:HOST:PORT";
    // The last colon parts host from port, so a host may hold colons itself: in tcp:::1:23 the
    // host is ::1 and the port 23.
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return "'" + std::string(target) + "' has no HOST:PORT";
    const std::string_view port = rest.substr(colon + 1);
    // The length and digit tests come before atoi, so it sees 99999 at the most and cannot
    // overflow; 0 and 65536 then fail the range.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos ||
        std::atoi(std::string(port).c_str()) < 1 || std::atoi(std::string(port).c_str()) > 65535)
        return "'" + std::string(target) + "' has no port number from 1 to 65535";
    return {};
}

}  // namespace

const PhonebookEntry* Phonebook::FindEntry(std::string_view dialled) const {
    const std::string key = Key(dialled);
    // A dialled text with no letter or digit, such as "---", stands for no board.
    if (key.empty()) return nullptr;
    // Where two names reduce to the same key, the earlier entry wins. The pointer returned is into
    // `entries`, so it holds only until that vector changes.
    for (const PhonebookEntry& e : entries)
        if (Key(e.name) == key) return &e;
    return nullptr;
}

std::optional<std::string> Phonebook::Find(std::string_view dialled) const {
    if (const PhonebookEntry* e = FindEntry(dialled)) return e->target;
    return std::nullopt;
}

Phonebook ParsePhonebook(std::string_view text, const std::string& source) {
    Phonebook book;
    size_t number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still read; the empty view then ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank lines and comments are passed over, so a problem gives the line's
        // place in the file.
        ++number;
        while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
        while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // The target is the last word, but for an ansi= after it; the name is all before it, so a
        // name may hold blanks.
        std::string_view name = line, target = LastWord(name);
        std::string problem;
        std::optional<pc::AnsiMode> ansi;
        if (target.substr(0, 5) == "ansi=") {
            if (target == "ansi=bbs")
                ansi = pc::AnsiMode::Board;
            else if (target == "ansi=classic")
                ansi = pc::AnsiMode::Classic;
            else
                problem = "'" + std::string(target) + "' is not ansi=bbs or ansi=classic";
            // The option is off the line now, so the word before it is the target, even when the
            // option was a bad one.
            target = LastWord(name);
        }
        // The first problem found is the one told. An empty name means the line had no word before
        // its target, so the expected form is shown instead of a complaint about the target.
        if (problem.empty()) problem = name.empty() ? "expected NAME  telnet:HOST:PORT" : TargetProblem(target);
        if (problem.empty() && Key(name).empty())
            problem = "the name '" + std::string(name) + "' has no letter or digit";
        if (!problem.empty()) {
            book.problems.push_back(source + " line " + std::to_string(number) + ": " + problem);
            continue;
        }
        book.entries.push_back({std::string(name), std::string(target), ansi});
    }
    return book;
}

Phonebook LoadPhonebook(const std::string& path, bool mustExist) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Phonebook book;
        if (mustExist) book.problems.push_back("phonebook " + path + ": " + std::strerror(errno));
        return book;
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParsePhonebook(text.str(), "phonebook " + path);
}

std::string DefaultPhonebookPath() {
    // An XDG_CONFIG_HOME that is set but empty counts as not set.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/rilocomm/phonebook";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/rilocomm/phonebook";
}

}  // namespace host
