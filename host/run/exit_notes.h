// What standard error tells once a terminal program has ended, so that a user who saw only the
// program's own words ("Unable to open Comm Port!!", "BOARD.CLR not found") knows what to change.
#pragma once
#include <array>
#include <string>

#include "host/run/line_set.h"
#include "pc/dos_env.h"

namespace host {

// Lines that could not be reached and why; for each port the program reached for with nothing
// behind it, the setting that puts a line there; the folders a missing file was looked for in.
std::string ExitNotes(const LineSet& lines, const std::array<bool, 4>& vacantPortsReached,
                      const pc::dos::MissedSearch& missedSearch);

}  // namespace host
