// One night at a time over a folder: an exclusive lock on the file rilomain.lck beside the games,
// taken before anything is read. The kernel drops the lock when the process ends, however it
// ends, so a killed run never leaves the folder locked.
#pragma once
#include <string_view>

namespace maint {

inline constexpr std::string_view LockFileName = "rilomain.lck";
inline constexpr int DefaultLockWait = 60;  // seconds
// The exit status when another run holds the folder for longer than the wait (EX_TEMPFAIL).
inline constexpr int LockNotTaken = 75;

// Takes the lock for the rest of the run, waiting up to `waitSeconds` for another run to end;
// after that, a message naming the folder and LockNotTaken. A dry run changes nothing, so it
// makes no lock file: it waits on one that is there, and shares it with other dry runs. A
// folder this user cannot write gets a line on standard error (a real run needs to write it);
// with no lock file there it gets no lock either, since such a run can change nothing in it.
void TakeNightLock(int waitSeconds, bool dryRun);

}  // namespace maint
