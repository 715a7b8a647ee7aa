/*
 * Holds a program's parameters and its environment block, finds files along folder lists, and runs
 * other programs to completion. The block set by SetEnvironment and edited by PutEnv and UnsetEnv
 * is the one each started program receives; the process's own environ is not consulted. Exec
 * brackets fork and execve with the hand-over and take-back hooks and returns a DOS error code,
 * while the program's exit status is kept apart for DosExitCode. FSearch remembers either where it
 * found a file or which folders it tried, until the next search or ForgetMissedSearch. All of this
 * is plain shared state without locks.
 */
#include "pc/dos_env.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "pc/dos_files.h"
#include "pc/program.h"

namespace pc::dos {
namespace {

using runerror::kAccessDenied;
using runerror::kFileNotFound;
using runerror::kInvalidFormat;
using runerror::kNotEnoughMemory;
using runerror::kPathNotFound;

std::vector<std::string> params;
// Every entry has the form NAME=value: SetEnvironment drops those without '=', and PutEnv builds
// its own. GetEnv relies on this when it skips the name and one more character.
std::vector<std::string> environment;
std::function<void()> handOverHook, takeBackHook;
std::function<void(std::string_view, int)> failureHook;
int failNextExec = 0;
int lastExitCode = 0;

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Compares names exactly, case included, so "Path" does not find "PATH". The iterator is good only
// until the next PutEnv or UnsetEnv changes the vector.
std::vector<std::string>::iterator FindEntry(std::string_view name) {
    for (auto it = environment.begin(); it != environment.end(); ++it)
        if (NameOf(*it) == name) return it;
    return environment.end();
}

// Gives programs that look for a DOS command interpreter the user's shell. A COMSPEC already
// present wins, and without SHELL none is made up.
void PresentComspec() {
    if (FindEntry("COMSPEC") != environment.end()) return;
    const std::string shell = GetEnv("SHELL");
    if (!shell.empty()) PutEnv("COMSPEC", shell);
}

// Anything that exists and is not a directory counts, devices included; stat follows symbolic
// links.
bool IsPlainFile(const std::string& name) {
    struct stat st {};
    return ::stat(HostPath(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int DosErrorOf(int err) {
    switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return kAccessDenied;
    case ENOMEM:
    case EAGAIN:
    case E2BIG: return kNotEnoughMemory;
    case ENOEXEC: return kInvalidFormat;
    default: return kFileNotFound;
    }
}

// Only spaces separate words, and quotes have no special meaning: `  -c "a b"` gives `-c`, `"a`
// and `b"`.
std::vector<std::string> SplitBlanks(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

// The child reports a failed execve through a close-on-exec pipe; a clean close means it started.
int Spawn(const std::string& program, const std::vector<std::string>& args) {
    // The pointers borrow from `program`, `args` and `environment`, none of which may change
    // before the fork. The program's path serves as argv[0].
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return kNotEnoughMemory;
    // As system() does: the interpreter gets the user's Ctrl-C, not the program waiting for it.
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    // Set before the fork, so that no Ctrl-C can reach the waiting program between the child's
    // start and the change.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Ignored signals stay ignored across execve, so without this reset the child would
        // inherit the parent's SIG_IGN and be deaf to Ctrl-C.
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(sig, SIG_DFL);
        ::execve(program.c_str(), argv.data(), envp.data());
        // Saved at once, because the write below may overwrite errno.
        const int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    int result = 0;
    if (pid < 0) {
        result = DosErrorOf(errno);
        // No file was looked up yet when fork fails, so the fallback "file not found" would
        // mislead.
        if (result == kFileNotFound) result = kNotEnoughMemory;
    } else {
        ::close(report[1]);
        // Marks the write end as closed for the clean-up below. The parent must close its copy
        // before reading, or the read would never see the end of the pipe.
        report[1] = -1;
        int err = 0;
        ssize_t n;
        do n = ::read(report[0], &err, sizeof err);
        while (n < 0 && errno == EINTR);
        int status = 0;
        // Reaps the child after a failed execve too, so that no zombie is left.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        if (n == static_cast<ssize_t>(sizeof err)) {
            result = DosErrorOf(err);
        } else {
            // Updated only when the program really started; a failed start keeps the previous
            // code. Death by a signal counts as 255.
            lastExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
        }
    }
    ::close(report[0]);
    if (report[1] >= 0) ::close(report[1]);
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    return result;
}

}  // namespace

void SetCommandLine(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    SetCommandLine(std::move(args));
}

void SetCommandLine(std::vector<std::string> args) {
    params = std::move(args);
    // Keeps element 0 present, so ParamStr(0) is an empty string at worst.
    if (params.empty()) params.emplace_back();
}

// The program's own name at index 0 is not counted: three strings give 2.
int ParamCount() { return params.empty() ? 0 : static_cast<int>(params.size()) - 1; }

std::string ParamStr(int index) {
    if (index < 0 || static_cast<size_t>(index) >= params.size()) return {};
    return params[static_cast<size_t>(index)];
}

void SetEnvironment(char** envp) {
    std::vector<std::string> entries;
    for (char** e = envp; e && *e; ++e) entries.emplace_back(*e);
    SetEnvironment(entries);
}

void SetEnvironment(const std::vector<std::string>& entries) {
    environment.clear();
    // The first of two entries with the same name wins: A=1 followed by A=2 leaves A=1.
    for (const auto& e : entries)
        if (e.find('=') != std::string::npos && FindEntry(NameOf(e)) == environment.end()) environment.push_back(e);
    PresentComspec();
}

// An unset name and one set to nothing both return an empty string.
std::string GetEnv(std::string_view name) {
    auto it = FindEntry(name);
    if (it == environment.end()) return {};
    return it->substr(name.size() + 1);
}

void PutEnv(std::string_view name, std::string_view value) {
    std::string entry(name);
    entry += '=';
    entry += value;
    auto it = FindEntry(name);
    if (it != environment.end())
        *it = std::move(entry);
    else
        environment.push_back(std::move(entry));
}

void UnsetEnv(std::string_view name) {
    auto it = FindEntry(name);
    if (it != environment.end()) environment.erase(it);
}

namespace {
// A search fills either this or the two found names, never both; an empty name leaves all three
// empty.
MissedSearch missedSearch;
std::string foundFile;
std::string foundFullName;

std::string CurrentFolder() {
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? cwd : ".";
}
}  // namespace

// These accessors return references to the stored state, so copy a result that must outlast the
// next FSearch.
const MissedSearch& LastMissedSearch() { return missedSearch; }
const std::string& LastFoundFile() { return foundFile; }
const std::string& LastFoundFullName() { return foundFullName; }
void ForgetMissedSearch() {
    missedSearch = {};
    foundFile.clear();
    foundFullName.clear();
}

namespace {
std::string Found(const std::string& file) {
    foundFullName = FExpand(file);
    return foundFile = file;
}
}  // namespace

namespace {
std::vector<std::string> dataFolders;

// Empty items are dropped, so "/a::/b" gives two folders. FSearch needs that, since it looks at
// each folder's last character.
std::vector<std::string> SplitDirList(std::string_view dirList) {
    std::vector<std::string> dirs;
    size_t start = 0;
    while (start <= dirList.size()) {
        size_t end = dirList.find(':', start);
        if (end == std::string_view::npos) end = dirList.size();
        if (end > start) dirs.emplace_back(dirList.substr(start, end - start));
        start = end + 1;
    }
    return dirs;
}
}  // namespace

// Searched after the caller's list in every FSearch of a bare name. Each folder must be a
// non-empty string.
void SetDataFolders(std::vector<std::string> folders) { dataFolders = std::move(folders); }

std::string FSearch(std::string_view name, std::string_view dirList) {
    ForgetMissedSearch();
    if (name.empty()) return {};
    const std::string given(name);
    if (IsPlainFile(given)) return Found(given);
    MissedSearch missed{given, {CurrentFolder()}};
    if (given.find('/') == std::string::npos) {  // a name with a directory is looked up only there
        std::vector<std::string> dirs = SplitDirList(dirList);
        dirs.insert(dirs.end(), dataFolders.begin(), dataFolders.end());
        for (const std::string& dir : dirs) {
            missed.folders.push_back(dir);
            const std::string candidate = dir + (dir.back() == '/' ? "" : "/") + given;
            if (IsPlainFile(candidate)) return Found(candidate);
        }
    }
    missedSearch = std::move(missed);
    return {};
}

// Works on the text alone: the file need not exist and symbolic links are not resolved. From /a/b,
// "../c.txt" becomes /a/c.txt; ".." at the root is ignored, and a trailing slash is dropped.
std::string FExpand(std::string_view name) {
    std::string path;
    if (name.empty() || name.front() != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) path = cwd;
        path += '/';
    }
    path += name;
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        const std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string full;
    for (const auto& p : parts) full += "/" + p;
    return full.empty() ? "/" : full;
}

// Returns 0 when the program ran, whatever its exit code.
int Exec(std::string_view path, std::string_view tail) {
    // A forced failure is used up by one call and returns before any hook runs.
    if (failNextExec != 0) {
        const int code = failNextExec;
        failNextExec = 0;
        return code;
    }
    if (path.empty()) {
        if (failureHook) failureHook(path, kFileNotFound);
        return kFileNotFound;
    }
    const std::string program = HostPath(path);
    if (handOverHook) handOverHook();
    int result = Spawn(program, SplitBlanks(tail));
    if (result == kFileNotFound) {
        // DOS tells a missing directory from a missing file.
        const size_t slash = program.rfind('/');
        // A slash at position 0 means the parent is the root, which needs no check.
        struct stat st {};
        if (slash != std::string::npos && slash > 0 && ::stat(program.substr(0, slash).c_str(), &st) != 0)
            result = kPathNotFound;
    }
    // Told before the take-back: what was handed over for the program is still the user's screen.
    if (result != 0 && failureHook) failureHook(path, result);
    if (takeBackHook) takeBackHook();
    return result;
}

int DosExitCode() { return lastExitCode; }

void SetExecHooks(std::function<void()> handOver, std::function<void()> takeBack) {
    handOverHook = std::move(handOver);
    takeBackHook = std::move(takeBack);
}

void SetExecFailureHook(std::function<void(std::string_view, int)> failed) { failureHook = std::move(failed); }

void FailNextExec(int code) { failNextExec = code; }

}  // namespace pc::dos
