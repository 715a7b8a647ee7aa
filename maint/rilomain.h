// rilomain: the nightly maintenance run over the game files in the current directory.
#pragma once
#include "maint/night_lock.h"

namespace maint {

struct NightOptions {
    bool dryRun = false;  // tell on standard output what the night would do, change nothing
    bool verbose = false;  // sum the run up on standard error
    int lockWait = DefaultLockWait;  // seconds to wait for another run over the folder to end
};

void Main(const NightOptions& options);  // the whole run; ends through pc::Terminate

}  // namespace maint
