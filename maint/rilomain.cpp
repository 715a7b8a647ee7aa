/*
 * Runs the whole night in a fixed order: the lock comes before any game file is read, the control
 * file sets the expiry and hall paths that later steps use, and a stopped ending is finished
 * before the four passes start.
 */
#include "maint/rilomain.h"

#include "maint/file_rewrite.h"
#include "maint/night_lock.h"
#include "maint/night_report.h"
#include "maint/nightly_run.h"
#include "pc/program.h"
#include "screen/console.h"

namespace maint {

void Main(const NightOptions& options) {
    screen::console::StartConsole();
    TakeNightLock(options.lockWait, options.dryRun);
    StartRewrites();
    StartNight(options.dryRun);
    StartReport(options.dryRun ? Telling::DryRun : options.verbose ? Telling::Summary : Telling::Nothing);
    if (!ReadControlFile()) pc::Terminate(ControlFileMissing);
    TellControlFile();
    FinishStoppedEnding();
    ExpireWaitingGames();
    RetireIdlePlayers();
    EndDesertedGames();
    EndOverdueGames();
    TellNightDone();
    pc::Terminate(CutShortGames() > 0 ? GameFilesCutShort : 0);
}

}  // namespace maint
