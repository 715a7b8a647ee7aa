/*
 * Writes a file's new content under a temporary name and renames it over the old one at the end.
 * BeginRewrite records the open handle and the temporary name in shared state, and FinishRewrite
 * or AbandonRewrite clears them. StartRewrites must run first, since it registers AbandonRewrite
 * as the exit procedure that cleans up after a run-time error.
 */
#include "maint/file_rewrite.h"

#include <functional>
#include <set>
#include <string>

#include "pc/program.h"

namespace maint {
namespace {

pc::dos::Handle PendingHandle = -1;
std::string PendingFile;  // the host name of the new file
std::set<std::string, std::less<>> Tidied;  // names whose leftovers are gone
int Removed = 0;

}  // namespace

void StartRewrites() {
    PendingHandle = -1;
    PendingFile.clear();
    Tidied.clear();
    Removed = 0;
    pc::AddExitProc(AbandonRewrite);
}

int LeftoversRemoved() { return Removed; }

void BeginRewrite(TextOut& out, std::string_view name) {
    AbandonRewrite();
    // The sweep comes before CreateBeside, so it cannot take the file about to be made.
    if (Tidied.insert(std::string(name)).second) Removed += pc::dos::RemoveLeftoversBeside(name);
    out.name = std::string(name);
    out.length = 0;
    if (const int err = pc::dos::CreateBeside(name, out.handle, PendingFile)) pc::RunError(err, name);
    PendingHandle = out.handle;
}

void FinishRewrite(TextOut& out) {
    FlushText(out);
    if (const int err = pc::dos::Commit(out.handle)) pc::RunError(err, out.name);
    // Cleared before Close, so that the exit procedure does not close the same handle again.
    PendingHandle = -1;
    const int closed = pc::dos::Close(out.handle);
    out.handle = -1;
    if (closed != 0) {
        pc::dos::Delete(PendingFile);
        PendingFile.clear();
        pc::RunError(closed, out.name);
    }
    const int renamed = pc::dos::Rename(PendingFile, out.name);
    if (renamed != 0) pc::dos::Delete(PendingFile);
    PendingFile.clear();
    if (renamed != 0) pc::RunError(renamed, out.name);
}

void AbandonRewrite() {
    if (PendingHandle >= 0) pc::dos::Close(PendingHandle);
    PendingHandle = -1;
    if (!PendingFile.empty()) pc::dos::Delete(PendingFile);
    PendingFile.clear();
}

}  // namespace maint
