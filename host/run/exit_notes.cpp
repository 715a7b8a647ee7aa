/*
 * Builds the text port by port, COM1 to COM4, then adds the missing-file advice. Each entry ends
 * with its own newline, so the parts are simply joined, and a run with nothing to tell gives an
 * empty string.
 */
#include "host/run/exit_notes.h"

namespace host {

std::string ExitNotes(const LineSet& lines, const std::array<bool, 4>& vacantPortsReached,
                      const pc::dos::MissedSearch& missedSearch) {
    std::string notes;
    for (int i = 0; i < 4; ++i) {
        const std::string port = "COM" + std::to_string(i + 1), setting = "RILO_" + port;
        if (!lines.failures[i].empty()) notes += port + ": " + lines.failures[i] + "\n";
        // What went wrong on the line during the run (a modem's calls) is told after it.
        if (lines.lines[i])
            for (const std::string& note : lines.lines[i]->ExitNotes()) notes += port + ": " + note + "\n";
        // A vacant port whose line failed has its reason told above, so it gets just the advice on
        // the setting.
        if (!vacantPortsReached[i] || lines.lines[i]) continue;
        if (lines.failures[i].empty()) notes += port + ": nothing is behind this port (" + setting + " is not set).\n";
        notes += "Set " + setting + " to the line behind " + port + ": " + kLineForms + " (e.g. " + setting +
                 "=telnet:bbs.example.org:23).\n";
    }
    if (!missedSearch.name.empty()) {
        notes += missedSearch.name + " was looked for in these folders, in this order:\n";
        // The first folder is called the current one by position alone.
        for (size_t i = 0; i < missedSearch.folders.size(); ++i)
            notes += "  " + missedSearch.folders[i] + (i == 0 ? " (the current folder)\n" : "\n");
        notes += "Put " + missedSearch.name + " in one of them, or add the folder that holds it to PATH.\n";
    }
    return notes;
}

}  // namespace host
