#include "maint/night_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "maint/nightly_run.h"
#include "pc/dos_files.h"
#include "pc/program.h"

namespace maint {
namespace {

int LockFd = -1;

void ReleaseNightLock() {
    if (LockFd >= 0) ::close(LockFd);  // closing the file drops its lock
    LockFd = -1;
}

std::string Folder() { return pc::Printable(pc::dos::CurrentDirectory()); }

void TellFolderNotWritable() {
    pc::StdErrWrite("rilomain: " + Folder() +
                    ": this user has no write permission on the folder; rilomain creates, replaces and deletes "
                    "files there\n");
}

}  // namespace

void TakeNightLock(int waitSeconds, bool dryRun) {
    ReleaseNightLock();
    const std::string name(LockFileName);
    const bool writable = ::access(".", W_OK) == 0;
    if (!writable && !dryRun) TellFolderNotWritable();
    // A folder that is not a game's (no control file) gets no lock file left behind: the night
    // ends there, telling that the control file is missing, before it changes anything.
    const bool gameFolder = pc::dos::Exists(ControlFileName);
    const bool make = !dryRun && writable && gameFolder;
    if (make) LockFd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A lock file another user made may be closed to writing; a lock needs it open only to read.
    if (LockFd < 0) LockFd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (LockFd < 0) {
        if (make) pc::RunError(pc::runerror::kAccessDenied, name);
        return;
    }
    pc::AddExitProc(ReleaseNightLock);
    const int kind = dryRun ? LOCK_SH : LOCK_EX;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    while (::flock(LockFd, kind | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) pc::RunError(pc::runerror::kAccessDenied, name);
        if (std::chrono::steady_clock::now() >= giveUp) {
            const char* unit = waitSeconds == 1 ? " second" : " seconds";
            pc::StdErrWrite("rilomain: another rilomain run holds the folder " + Folder() + " (its lock " + name +
                            "); gave up after " + std::to_string(waitSeconds) + unit +
                            ", nothing was changed (-w SECONDS waits longer)\n");
            pc::Terminate(LockNotTaken);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace maint
