#include "host/run/exit_notes.h"

#include "host/modem/modem_line.h"

namespace host {

std::string ExitNotes(const LineSet& lines, const std::array<bool, 4>& vacantPortsReached,
                      const pc::dos::MissedSearch& missedSearch) {
    std::string notes;
    for (int i = 0; i < 4; ++i) {
        const std::string port = "COM" + std::to_string(i + 1), setting = "RILO_" + port;
        if (!lines.failures[i].empty()) notes += port + ": " + lines.failures[i] + "\n";
        // A modem reached its port; what went wrong on its calls is told after the run.
        if (const auto* modem = dynamic_cast<const ModemLine*>(lines.lines[i].get()))
            for (const std::string& note : modem->ExitNotes()) notes += port + ": modem: " + note + "\n";
        if (!vacantPortsReached[i] || lines.lines[i]) continue;
        if (lines.failures[i].empty()) notes += port + ": nothing is behind this port (" + setting + " is not set).\n";
        notes += "Set " + setting + " to the line behind " + port + ": " + kLineForms + " (e.g. " + setting +
                 "=telnet:bbs.example.org:23).\n";
    }
    if (!missedSearch.name.empty()) {
        notes += missedSearch.name + " was looked for in these folders, in this order:\n";
        for (size_t i = 0; i < missedSearch.folders.size(); ++i)
            notes += "  " + missedSearch.folders[i] + (i == 0 ? " (the current folder)\n" : "\n");
        notes += "Put " + missedSearch.name + " in one of them, or add the folder that holds it to PATH.\n";
    }
    return notes;
}

}  // namespace host
