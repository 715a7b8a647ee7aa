// DOS file services over POSIX. A handle is the host's descriptor; the table of open handles
// lets a new power-on close whatever a program left open.
#include "pc/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <vector>

#include "pc/program.h"

namespace pc::dos {
namespace {

// Handles this module opened and has not closed. Read, Write, Seek, FileSize, Commit and Close
// refuse a number that is not in here, so a program cannot reach descriptors the host opened for
// itself. Every handle in writingHandles is in this set too.
std::set<int> openHandles;
std::set<int> writingHandles;  // those open for writing

enum class Op { Open, Read, Write };

// `op` only decides for an errno the switch does not name: EIO becomes a read error under
// Op::Read, a write error under Op::Write and access denied under Op::Open.
int DosError(int err, Op op) {
    switch (err) {
    case ENOENT: return runerror::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return runerror::kPathNotFound;
    case EMFILE:
    case ENFILE: return runerror::kTooManyOpenFiles;
    case EBADF: return runerror::kInvalidHandle;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case EBUSY: return runerror::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return runerror::kDiskWriteError;
    default: break;
    }
    if (op == Op::Read) return runerror::kDiskReadError;
    if (op == Op::Write) return runerror::kDiskWriteError;
    return runerror::kAccessDenied;
}

// "A.DAT" gives "." and "A.DAT", "/A.DAT" gives "/" and "A.DAT", "d/A.DAT" gives "d" and "A.DAT".
// `dir` is never empty, so it can go straight to stat or opendir.
void SplitPath(std::string_view name, std::string& dir, std::string& base) {
    const size_t slash = name.rfind('/');
    if (slash == std::string_view::npos) {
        dir = ".";
        base = std::string(name);
    } else {
        dir = slash == 0 ? "/" : std::string(name.substr(0, slash));
        base = std::string(name.substr(slash + 1));
    }
}

// A missing file whose directory is missing too is "path not found", as DOS says.
int MissingError(const std::string& path) {
    std::string dir, base;
    SplitPath(path, dir, base);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return runerror::kPathNotFound;
    return runerror::kFileNotFound;
}

// Where a rewrite lands: the resolved name, through symbolic links to the file they name, also
// when that file does not exist yet (the link is kept and the file made). Empty for a loop.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {  // the kernel's own limit on links followed
        struct stat st;
        // A path that does not exist ends the walk just as a plain file does, which is how the
        // missing target of a link comes back as the name to create.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
        // A result that fills the buffer may have been cut short, so it counts as unreadable and
        // the link's own path is returned.
        if (n <= 0 || n == static_cast<ssize_t>(sizeof link)) return path;
        std::string to(link, static_cast<size_t>(n));
        // A relative link counts from the folder that holds it, not from the current one: "d/A"
        // pointing to "../e/B" becomes "d/../e/B".
        if (to[0] != '/') {
            std::string dir, base;
            SplitPath(path, dir, base);
            to = dir + "/" + to;
        }
        path = std::move(to);
    }
    return {};
}

std::string TargetPath(std::string_view name) { return FollowLinks(HostPath(name)); }

// The hidden name of a new file beside `base`, before its six random characters: cut so that
// the whole stays within the longest name a directory entry may have.
constexpr size_t kRandomCharacters = 6;
// SCORE.DAT gives ".SCORE.DAT.". With a NAME_MAX of 255 at most 247 characters of `base` are kept:
// two dots and six random characters make up the rest.
std::string FreshPrefix(const std::string& base) {
    return "." + base.substr(0, std::min(base.size(), NAME_MAX - 2 - kRandomCharacters)) + ".";
}

// The exact length matters as much as the prefix: ".A.aB3xYz" is a fresh name for "A", while
// ".A.B.aB3xYz" belongs to "A.B" and must not match.
bool IsFreshName(const std::string& entry, const std::string& prefix) {
    if (entry.size() != prefix.size() + kRandomCharacters || entry.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

ChangeHook changeHook = nullptr;

// The entries of each directory that look like fresh names (a dot, a name, a dot, six letters
// or digits), listed once a run: the only ones a leftover can be among.
std::map<std::string, std::vector<std::string>> freshLooking;

// The shortest name that passes has nine characters, such as ".A.aB3xYz". The entry's own start
// serves as the prefix, so IsFreshName really tests only the last six characters here.
bool LooksFresh(const std::string& entry) {
    const size_t n = entry.size();
    return n > kRandomCharacters + 2 && entry[0] == '.' && entry[n - kRandomCharacters - 1] == '.' &&
           IsFreshName(entry, entry.substr(0, n - kRandomCharacters));
}

int Changing(Change change) { return changeHook ? changeHook(change) : 0; }

// `writing` defaults to true because Create and CreateBeside open for both reading and writing;
// Open alone passes it, so that Close can tell a read-only handle.
int Track(int fd, Handle& handle, bool writing = true) {
    openHandles.insert(fd);
    if (writing) writingHandles.insert(fd);
    handle = fd;
    return 0;
}

}  // namespace

namespace {

// One directory's entries, read once, and the one lookup that finds a name in it ignoring case:
// files copied from a DOS disk (SCORE.DAT, RILO7) are found by the names the programs give.
class Listing {
public:
    // A directory that cannot be opened leaves the list empty, so Find then reports no match
    // instead of an error.
    explicit Listing(const std::string& dir) {
        if (DIR* d = ::opendir(dir.c_str())) {
            while (const dirent* e = ::readdir(d)) entries_.push_back(e->d_name);
            ::closedir(d);
        }
    }
    // The entry whose name equals `base` but for case; empty when there is none.
    std::string Find(const std::string& base) const {
        // Where several entries differ only by case, the first in the order readdir gave them
        // wins.
        for (const std::string& entry : entries_)
            if (::strcasecmp(entry.c_str(), base.c_str()) == 0) return entry;
        return {};
    }

private:
    std::vector<std::string> entries_;
};

}  // namespace

std::string HostPath(std::string_view name) {
    std::string path(name);
    struct stat st;
    // lstat, not stat: a link whose file is missing still counts as existing here and keeps its
    // spelling.
    if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;
    // Each part of the path as given where it exists, else its match ignoring case.
    std::string resolved;
    size_t at = 0;
    if (path[0] == '/') {
        resolved = "/";
        at = 1;
    }
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(at, slash - at);
        // Doubled slashes give empty parts, which are skipped: "a//b" resolves to "a/b".
        if (!part.empty()) {
            std::string candidate = resolved + part;
            // With Data/SCORE.DAT on the disk, "data/score.dat" first turns "data" into "Data",
            // then looks for "score.dat" in "Data/" and ends as "Data/SCORE.DAT".
            if (::lstat(candidate.c_str(), &st) != 0 && part != "." && part != "..") {
                const std::string match = Listing(resolved.empty() ? "." : resolved).Find(part);
                // One part without a match gives back the whole name as it came, dropping the
                // parts matched so far. A new file in the current directory thus gets the spelling
                // the program chose.
                if (match.empty()) return path;
                candidate = resolved + match;
            }
            resolved = candidate;
            if (slash < path.size()) resolved += '/';
        }
        at = slash + 1;
    }
    return resolved;
}

int Open(std::string_view name, Access access, Handle& handle) {
    handle = -1;
    const std::string path = HostPath(name);
    if (path.empty()) return runerror::kFileNotFound;
    const int flags = access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR;
    // O_CLOEXEC keeps the descriptor from being inherited by a program run through exec.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? MissingError(path) : DosError(errno, Op::Open);
    struct stat st;
    // The host opens a directory for reading without complaint, so the check has to come after the
    // open.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // DOS opens no directory as a file
        ::close(fd);
        return runerror::kAccessDenied;
    }
    return Track(fd, handle, access != Access::Read);
}

int Create(std::string_view name, Handle& handle) {
    handle = -1;
    // Asked before the open, because O_TRUNC would already have emptied the file by the time a
    // refusal came.
    if (const int err = Changing(Change::Create)) return err;
    const std::string path = HostPath(name);
    if (path.empty()) return runerror::kPathNotFound;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno == ENOENT ? MissingError(path) : DosError(errno, Op::Open);
    return Track(fd, handle);
}

int CreateBeside(std::string_view name, Handle& handle, std::string& newName) {
    handle = -1;
    newName.clear();
    if (const int err = Changing(Change::Create)) return err;
    // The link is followed first, so that the new file lies in the linked file's own directory and
    // the later rename replaces that file, not the link.
    const std::string target = TargetPath(name);
    if (target.empty()) return runerror::kPathNotFound;
    std::string dir, base;
    SplitPath(target, dir, base);
    std::string pattern = dir + "/" + FreshPrefix(base) + std::string(kRandomCharacters, 'X');
    // mkostemp overwrites the X's in `pattern` with the characters it chose, opens for reading and
    // writing, and fails rather than reuse an existing name.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? runerror::kPathNotFound : DosError(errno, Op::Open);
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only the superuser may give a file away; the permissions are what matters.
        }
    } else {
        // The mask can only be read by setting it, so it is put back at once. mkostemp creates
        // with mode 0600; with a mask of 022 the file ends up 0644, as Create would make it.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    newName = pattern;
    return Track(fd, handle);
}

int Read(Handle handle, void* buffer, uint32_t count, uint32_t& got) {
    got = 0;
    if (!openHandles.contains(handle)) return runerror::kInvalidHandle;
    auto* p = static_cast<char*>(buffer);
    // The host may deliver fewer bytes than asked, so reading goes on until `count` or the end of
    // the file. A `got` below `count` with result 0 therefore means the end was reached.
    while (got < count) {
        const ssize_t n = ::read(handle, p + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        // The handle is known to be open, so EBADF here means it was opened for writing only:
        // access denied, not an invalid handle.
        if (n < 0) return errno == EBADF ? runerror::kAccessDenied : DosError(errno, Op::Read);
        if (n == 0) break;
        got += static_cast<uint32_t>(n);
    }
    return 0;
}

int Write(Handle handle, const void* data, uint32_t count) {
    if (!openHandles.contains(handle)) return runerror::kInvalidHandle;
    if (const int err = Changing(Change::Write)) return err;
    const auto* p = static_cast<const char*>(data);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(handle, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EBADF ? runerror::kAccessDenied : DosError(errno, Op::Write);
        // Without this a write that takes nothing would repeat for ever.
        if (n == 0) return runerror::kDiskWriteError;
        done += static_cast<uint32_t>(n);
    }
    return 0;
}

int Seek(Handle handle, uint32_t position) {
    if (!openHandles.contains(handle)) return runerror::kInvalidHandle;
    // A position past the end is accepted; the file grows only if something is written there.
    if (::lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0) return DosError(errno, Op::Read);
    return 0;
}

int FileSize(Handle handle, uint32_t& size) {
    size = 0;
    if (!openHandles.contains(handle)) return runerror::kInvalidHandle;
    struct stat st;
    if (::fstat(handle, &st) != 0) return DosError(errno, Op::Read);
    // A size above 4294967295 does not fit the result, so it is an error rather than a truncated
    // number.
    if (st.st_size > static_cast<off_t>(UINT32_MAX)) return runerror::kDiskReadError;
    size = static_cast<uint32_t>(st.st_size);
    return 0;
}

int Commit(Handle handle) {
    if (!openHandles.contains(handle)) return runerror::kInvalidHandle;
    if (const int err = Changing(Change::Commit)) return err;
    // EINVAL and EROFS come from descriptors that cannot be synchronised, such as a pipe; there is
    // nothing to flush, so they count as success.
    if (::fsync(handle) != 0 && errno != EINVAL && errno != EROFS) return DosError(errno, Op::Write);
    return 0;
}

int Close(Handle handle) {
    // The handle leaves the tables before the host closes it: even after a failed close the number
    // is no longer accepted, since the host may give it to another file.
    if (openHandles.erase(handle) == 0) return runerror::kInvalidHandle;
    const bool written = writingHandles.erase(handle) > 0;
    // A failed close can be a delayed write error (NFS, a full disk): report it.
    if (::close(handle) != 0 && errno != EINTR) return DosError(errno, Op::Write);
    return written ? Changing(Change::Close) : 0;
}

int Delete(std::string_view name) {
    if (const int err = Changing(Change::Delete)) return err;
    const std::string path = HostPath(name);
    if (path.empty()) return runerror::kFileNotFound;
    struct stat st;
    // lstat sees a link to a directory as a link, so it is not refused here and the unlink below
    // removes the link itself.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return runerror::kAccessDenied;
    if (::unlink(path.c_str()) != 0) return errno == ENOENT ? MissingError(path) : DosError(errno, Op::Open);
    return 0;
}

int Rename(std::string_view from, std::string_view to) {
    if (const int err = Changing(Change::Rename)) return err;
    const std::string source = HostPath(from);
    // Only the target is followed through links: a link given as `to` stays and the file it names
    // is replaced, while a link given as `from` is itself moved.
    const std::string target = TargetPath(to);
    if (source.empty() || target.empty()) return runerror::kFileNotFound;
    if (::rename(source.c_str(), target.c_str()) != 0)
        return errno == ENOENT ? MissingError(source) : DosError(errno, Op::Open);
    return 0;
}

int RemoveLeftoversBeside(std::string_view name) {
    const std::string target = TargetPath(name);
    if (target.empty()) return 0;
    std::string dir, base;
    SplitPath(target, dir, base);
    auto listed = freshLooking.find(dir);
    if (listed == freshLooking.end()) {
        // The entry is made before the directory is opened, so one that cannot be read stays
        // listed as empty and is not tried again until ResetFiles.
        listed = freshLooking.emplace(dir, std::vector<std::string>{}).first;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (const dirent* e = ::readdir(d))
                if (LooksFresh(e->d_name)) listed->second.push_back(e->d_name);
            ::closedir(d);
        }
    }
    const std::string prefix = FreshPrefix(base);
    int removed = 0;
    // Names whose file was deleted leave the list; those refused or failed stay and are tried
    // again on the next call.
    std::erase_if(listed->second, [&](const std::string& entry) {
        if (!IsFreshName(entry, prefix)) return false;
        const std::string path = dir + "/" + entry;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || Changing(Change::Delete) != 0) return false;
        if (::unlink(path.c_str()) != 0) return false;
        ++removed;
        return true;
    });
    return removed;
}

int FirstSameFile(std::string_view name, const std::vector<std::string>& others) {
    const std::string a = TargetPath(name);
    if (a.empty()) return -1;
    struct stat sa, sb;
    const bool hasA = ::stat(a.c_str(), &sa) == 0;
    std::string dirA, baseA;
    SplitPath(a, dirA, baseA);
    struct stat da;
    const bool hasDirA = ::stat(dirA.c_str(), &da) == 0;
    // One listing of each directory serves the case-insensitive lookups of all the others.
    std::map<std::string, Listing> listings;
    for (size_t i = 0; i < others.size(); ++i) {
        std::string dir, base;
        SplitPath(others[i], dir, base);
        std::string path = others[i];
        if (::lstat(path.c_str(), &sb) != 0) {
            // try_emplace builds the Listing only when `dir` is not in the map yet, so each
            // directory is read at most once per call.
            const std::string match = listings.try_emplace(dir, dir).first->second.Find(base);
            if (!match.empty()) path = dir + "/" + match;
        }
        const std::string b = FollowLinks(path);
        if (b.empty()) continue;
        const bool hasB = ::stat(b.c_str(), &sb) == 0;
        // If just one of the two exists they cannot be the same file; names are compared only when
        // both are missing.
        if (hasA || hasB) {
            if (hasA && hasB && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return static_cast<int>(i);
            continue;
        }
        std::string dirB, baseB;
        SplitPath(b, dirB, baseB);
        // Directories are compared by device and inode, so "NEW.DAT" and "./new.dat" match
        // although their paths differ.
        if (hasDirA && ::strcasecmp(baseA.c_str(), baseB.c_str()) == 0 && ::stat(dirB.c_str(), &sb) == 0 &&
            sb.st_dev == da.st_dev && sb.st_ino == da.st_ino)
            return static_cast<int>(i);
    }
    return -1;
}

std::string CurrentDirectory() {
    char path[PATH_MAX];
    return ::getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string(".");
}

void SetChangeHook(ChangeHook hook) { changeHook = hook; }

bool Exists(std::string_view name) {
    const std::string path = HostPath(name);
    struct stat st;
    // Links are followed, so one whose file is missing does not exist here, though HostPath
    // accepts its name.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Date GetDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0: 95 and 0 become 1995 and month 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void ResetFiles() {
    // Closes directly rather than through Close, so the change hook is not called and close errors
    // are dropped. The hook itself stays set.
    for (int fd : openHandles) ::close(fd);
    openHandles.clear();
    writingHandles.clear();
    freshLooking.clear();
}

}  // namespace pc::dos
