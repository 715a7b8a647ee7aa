/*
 * Turns each port's setting into an open line, choosing the opener by the setting's prefix. The
 * four ports are tried independently, so one failure leaves the others usable, its reason kept
 * under the same index.
 */
#include "host/run/line_set.h"

#include "host/lines/exec.h"
#include "host/lines/serial_device.h"
#include "host/lines/tcp.h"
#include "host/lines/telnet.h"
#include "host/modem/modem_line.h"

namespace host {
namespace {

// A setting shorter than the prefix compares unequal, so no length check is needed.
bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

std::unique_ptr<pc::SerialLine> OpenLine(const std::string& setting, std::string& error,
                                         const std::string& terminalType) {
    if (StartsWith(setting, "serial:")) return OpenSerialLine(setting.substr(7), error);
    // The whole setting is the device path here, so nothing is cut off.
    if (StartsWith(setting, "/dev/")) return OpenSerialLine(setting, error);
    if (StartsWith(setting, "tcp:")) {
        auto line = OpenTcpLine(setting.substr(4), error);
        if (!line) error = setting + ": " + error;
        return line;
    }
    if (StartsWith(setting, "telnet:")) {
        auto line = OpenTelnetLine(setting.substr(7), terminalType, error);
        if (!line) error = setting + ": " + error;
        return line;
    }
    if (StartsWith(setting, "exec:")) {
        auto line = OpenExecLine(setting.substr(5), error);
        if (!line) error = setting + ": " + error;
        return line;
    }
    if (setting == "modem" || StartsWith(setting, "modem:")) {
        // A bare "modem" has 5 characters, and substr(6) on it would throw, hence the size test.
        // "modem:" passes empty options, "modem:x" passes "x".
        auto line = OpenModemLine(setting.size() > 5 ? setting.substr(6) : std::string(), terminalType, error);
        if (!line) error = setting + ": " + error;
        return line;
    }
    error = "'" + setting + "' is not a line (use " + kLineForms + ")";
    // Only /dev is taken as a device by itself: elsewhere a path may be any file.
    if (StartsWith(setting, "/")) error += "; 'serial:" + setting + "' names a serial device there";
    return nullptr;
}

LineSet OpenLines(const Settings& settings) {
    LineSet set;
    for (int i = 0; i < 4; ++i) {
        const std::string& setting = settings.com[i];
        // Unset: nothing. A machine's own /dev/ttyS0 is often its console, never to be guessed at.
        if (setting.empty()) continue;
        set.lines[i] = OpenLine(setting, set.failures[i], settings.terminalType);
        // Keeps a non-empty failure meaning that the port has no line, since ExitNotes prints
        // whatever stands here.
        if (set.lines[i]) set.failures[i].clear();
    }
    return set;
}

}  // namespace host
