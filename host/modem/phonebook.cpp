#include "host/modem/phonebook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return "'" + std::string(target) + "' has no HOST:PORT";
    const std::string_view port = rest.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos ||
        std::atoi(std::string(port).c_str()) < 1 || std::atoi(std::string(port).c_str()) > 65535)
        return "'" + std::string(target) + "' has no port number from 1 to 65535";
    return {};
}

// Reads the regular file at `path`, up to kMostPhonebookBytes, into `text`; else why not. Opened
// without waiting, so a FIFO named there cannot hang the start. `missing` when there is no file.
std::string ReadPhonebookFile(const std::string& path, std::string& text, bool& missing) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    missing = fd < 0 && errno == ENOENT;
    if (fd < 0) return std::strerror(errno);
    struct stat st{};
    std::string problem;
    if (::fstat(fd, &st) != 0)
        problem = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        problem = "is a folder, not a phonebook file";
    else if (!S_ISREG(st.st_mode))
        problem = "is not a regular file (a FIFO, socket or device)";
    else if (st.st_size > static_cast<off_t>(kMostPhonebookBytes))
        problem = "is larger than " + std::to_string(kMostPhonebookBytes / 1024) + " KiB";
    char buffer[64 * 1024];
    while (problem.empty()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) problem = std::strerror(errno);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        // A file that grows while it is read is held to the same bound.
        if (text.size() > kMostPhonebookBytes)
            problem = "is larger than " + std::to_string(kMostPhonebookBytes / 1024) + " KiB";
    }
    ::close(fd);
    return problem;
}

}  // namespace

const PhonebookEntry* Phonebook::FindEntry(std::string_view dialled) const {
    const std::string key = Key(dialled);
    if (key.empty()) return nullptr;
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
    size_t number = 0, problems = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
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
            target = LastWord(name);
        }
        if (problem.empty()) problem = name.empty() ? "expected NAME  telnet:HOST:PORT" : TargetProblem(target);
        if (problem.empty() && Key(name).empty())
            problem = "the name '" + std::string(name) + "' has no letter or digit";
        if (!problem.empty()) {
            // A file that is not a phonebook at all is not told line by line.
            if (++problems <= kMostProblemsTold)
                book.problems.push_back(source + " line " + std::to_string(number) + ": " + problem);
            continue;
        }
        book.entries.push_back({std::string(name), std::string(target), ansi});
    }
    if (problems > kMostProblemsTold)
        book.problems.push_back(source + ": " + std::to_string(problems - kMostProblemsTold) +
                                " more lines could not be read");
    return book;
}

Phonebook LoadPhonebook(const std::string& path, bool mustExist) {
    Phonebook book;
    std::string text;
    bool missing = false;
    const std::string problem = ReadPhonebookFile(path, text, missing);
    if (problem.empty()) return ParsePhonebook(text, "phonebook " + path);
    if (mustExist || !missing) book.problems.push_back("phonebook " + path + ": " + problem);
    return book;
}

std::string DefaultPhonebookPath() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/rilocomm/phonebook";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/rilocomm/phonebook";
}

}  // namespace host
