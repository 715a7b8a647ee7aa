// Placeholder until the file services land.
#include "pc/dos_files.h"

namespace pc::dos {
int Open(std::string_view, Access, Handle&) { return 2; }
int Create(std::string_view, Handle&) { return 5; }
int Read(Handle, void*, uint32_t, uint32_t& got) { got = 0; return 6; }
int Write(Handle, const void*, uint32_t) { return 6; }
int Seek(Handle, uint32_t) { return 6; }
int FileSize(Handle, uint32_t& size) { size = 0; return 6; }
int Close(Handle) { return 6; }
int Delete(std::string_view) { return 2; }
int Rename(std::string_view, std::string_view) { return 2; }
bool Exists(std::string_view) { return false; }
std::string HostPath(std::string_view name) { return std::string(name); }
Date GetDate() { return {1993, 7, 5}; }
void ResetFiles() {}
}  // namespace pc::dos
