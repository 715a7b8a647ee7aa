/*
 * Turns the four COM settings into open lines. OpenLine picks the opener by the setting's prefix;
 * OpenLines runs it for each configured port and keeps the reason where it fails, while a port
 * without a setting falls back to the machine's own serial device.
 */
#include "host/lines.h"

#include <sys/stat.h>

#include "host/line_exec.h"
#include "host/line_serial.h"
#include "host/line_tcp.h"
#include "host/line_telnet.h"

namespace host {
namespace {

// compare stops at the end of s, so a setting shorter than the prefix is simply unequal.
bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

std::unique_ptr<pc::SerialLine> OpenLine(const std::string& setting, std::string& error) {
    // Seven characters are cut, so serial:/dev/ttyS1 and /dev/ttyS1 reach the opener as the same
    // path.
    if (StartsWith(setting, "serial:")) return OpenSerialLine(setting.substr(7), error);
    if (StartsWith(setting, "/dev/")) return OpenSerialLine(setting, error);
    if (StartsWith(setting, "tcp:")) {
        auto line = OpenTcpLine(setting.substr(4), error);
        if (!line) error = setting + ": " + error;
        return line;
    }
    if (StartsWith(setting, "telnet:")) {
        auto line = OpenTelnetLine(setting.substr(7), error);
        if (!line) error = setting + ": " + error;
        return line;
    }
    if (StartsWith(setting, "exec:")) {
        auto line = OpenExecLine(setting.substr(5), error);
        if (!line) error = setting + ": " + error;
        return line;
    }
    error = "'" + setting + "' is not a line (use /dev/..., serial:/dev/..., tcp:HOST:PORT, telnet:HOST:PORT or exec:COMMAND)";
    return nullptr;
}

LineSet OpenLines(const Settings& settings) {
    LineSet set;
    for (int i = 0; i < 4; ++i) {
        const std::string& setting = settings.com[i];
        if (setting.empty()) {
            // Unset: the machine's own port when there is one that opens, silently nothing otherwise.
            const std::string path = "/dev/ttyS" + std::to_string(i);
            struct stat st;
            if (::stat(path.c_str(), &st) != 0 || !HasUart(path)) continue;
            // The reason stays out of failures: RunProgram counts a port with text there as
            // failed, and this one was never configured.
            std::string ignored;
            set.lines[i] = OpenSerialLine(path, ignored);
            continue;
        }
        set.lines[i] = OpenLine(setting, set.failures[i]);
        if (set.lines[i]) set.failures[i].clear();
    }
    return set;
}

}  // namespace host
