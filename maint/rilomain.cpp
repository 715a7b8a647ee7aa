#include "maint/rilomain.h"

#include "maint/file_rewrite.h"
#include "maint/nightly_run.h"
#include "pc/program.h"
#include "screen/console.h"

namespace maint {

void Main() {
    screen::console::StartConsole();
    StartRewrites();
    if (!ReadControlFile()) pc::Terminate(0);
    ExpireWaitingGames();
    RetireIdlePlayers();
    EndDesertedGames();
    EndOverdueGames();
    pc::Terminate(0);
}

}  // namespace maint
