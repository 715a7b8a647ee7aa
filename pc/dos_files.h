// DOS file services and today's date. Names are looked up as given first, then
// case-insensitively in their directory, so files copied from a DOS disk are found.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

using Handle = int;
enum class Access { Read, Write, ReadWrite };

// Each returns a DOS error code (pc::runerror numbers), 0 on success.
int Open(std::string_view name, Access access, Handle& handle);  // an existing file
int Create(std::string_view name, Handle& handle);  // created or emptied, read and write
int Read(Handle handle, void* buffer, uint32_t count, uint32_t& got);
int Write(Handle handle, const void* data, uint32_t count);  // a short write is 101 (disk full)
int Seek(Handle handle, uint32_t position);
int FileSize(Handle handle, uint32_t& size);
int Commit(Handle handle);  // flushes the file's data to the disk
int Close(Handle handle);
int Delete(std::string_view name);
int Rename(std::string_view from, std::string_view to);  // replaces `to` when it exists
bool Exists(std::string_view name);

// A new empty file, read and write, in the directory `name` resolves to, under a fresh name
// returned in `newName`; it takes the permissions of `name` when that exists. Written in full
// and then renamed over `name`, it replaces that file without ever leaving it half written.
// Through a symbolic link (even one whose file is missing) it lands beside the linked file.
int CreateBeside(std::string_view name, Handle& handle, std::string& newName);
// Deletes the fresh files that CreateBeside for `name` made and a stopped program left behind,
// and nothing else; the number deleted. A directory is looked through once a power-on.
int RemoveLeftoversBeside(std::string_view name);

// The first of `others` that writing `name` would write, -1 for none: the same file (device and
// inode) where both exist, else the same entry of the same directory, its last part compared
// ignoring case as names are looked up.
int FirstSameFile(std::string_view name, const std::vector<std::string>& others);

// The current directory, as a full path.
std::string CurrentDirectory();

// Tests: called before every call that changes a file (create, write, flush, rename, delete)
// and at the close of a file opened for writing (after it, as a delayed write error would be
// told); a non-zero answer fails that call with this error code. Unset in a real run.
enum class Change { Create, Write, Commit, Close, Rename, Delete };
using ChangeHook = int (*)(Change change);
void SetChangeHook(ChangeHook hook);

// The host path a DOS name resolves to (as given, else a case-insensitive match in its directory).
std::string HostPath(std::string_view name);

struct Date {
    int year, month, day;
};
Date GetDate();  // today's local date

void ResetFiles();  // closes every handle still open

}  // namespace pc::dos
