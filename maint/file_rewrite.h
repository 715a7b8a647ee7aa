// Replacing a file whole: the new content goes into a fresh file beside the old one, which is
// renamed over it only once complete. A crash, a full disk or a stop half way through leaves
// the old file as it was. One rewrite is under way at a time.
#pragma once
#include <string_view>

#include "maint/text_lines.h"

namespace maint {

// Start-up: an unfinished rewrite is abandoned whenever the program ends.
void StartRewrites();

// Readies `out` to write the new content of `name`; a failure is a run-time error at `name`.
// The first rewrite of a name in a run deletes the new files that stopped runs left beside it.
void BeginRewrite(TextOut& out, std::string_view name);
// Writes out what is buffered, commits it to the disk and puts it in place of the old file.
void FinishRewrite(TextOut& out);
// Drops the new file; nothing happens when no rewrite is under way.
void AbandonRewrite();

// How many files left by stopped runs this run has deleted.
int LeftoversRemoved();

}  // namespace maint
