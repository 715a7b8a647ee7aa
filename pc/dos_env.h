// What DOS gives a program besides files: its command line, its environment, the search along
// PATH, full path names, and running another program (EXEC, function 4Bh) with DOS's error code.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

// The host hands over the program's arguments (argv[0] is the program) and its environment.
void SetCommandLine(int argc, char** argv);
void SetCommandLine(std::vector<std::string> args);
int ParamCount();
std::string ParamStr(int index);  // 0 the program; past the last parameter ""

// Entries "NAME=value". COMSPEC is presented from SHELL where it is unset, as DOS always sets it.
void SetEnvironment(char** envp);
void SetEnvironment(const std::vector<std::string>& entries);
std::string GetEnv(std::string_view name);  // "" when unset
void PutEnv(std::string_view name, std::string_view value);
void UnsetEnv(std::string_view name);

// The first `name` that exists as a file (not a directory) in the current directory, then in each
// directory of `dirList` in order (the host's ':' separator), then in the data folders; "" when
// there is none.
std::string FSearch(std::string_view name, std::string_view dirList);
// The folders an installed program keeps its files in, searched after `dirList` (the host's to say).
void SetDataFolders(std::vector<std::string> folders);
// The last FSearch that found nothing: the name and the folders it looked in, in order (the
// current folder first, as a full path). Cleared when a search finds its file, and at power-on.
struct MissedSearch {
    std::string name;
    std::vector<std::string> folders;
};
const MissedSearch& LastMissedSearch();
// The file the last FSearch found, as it returned it; "" after a miss and at power-on.
const std::string& LastFoundFile();
// The same as a full path, as the current folder was when it was found.
const std::string& LastFoundFullName();
void ForgetMissedSearch();
// `name` as a full path, with "." and ".." taken out.
std::string FExpand(std::string_view name);

// Runs `path` with the command tail `tail` (blank-separated arguments) and the environment above,
// and waits for it. Returns DOS's error code: 0 when it ran, 2 not found, 3 path not found,
// 5 access denied, 8 not enough memory, 11 invalid format.
int Exec(std::string_view path, std::string_view tail);
int DosExitCode();  // the last program's exit code (function 4Dh)

// The presenter hands the user's terminal to the child before it starts and takes it back after.
void SetExecHooks(std::function<void()> handOver, std::function<void()> takeBack);
// Told after the take-back when a program could not be run (`path` as given, "" for none, and
// DOS's error code), so that the user hears why the shell did not come.
void SetExecFailureHook(std::function<void(std::string_view path, int error)> failed);
// Tests: the next Exec fails with `code` without starting anything (e.g. 8, as when fork has no memory).
void FailNextExec(int code);

}  // namespace pc::dos
