// The lines behind the COM ports, opened from the settings.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "host/settings.h"
#include "pc/serial_line.h"

namespace host {

// The forms a RILO_COMn value takes, as the user is told them.
inline constexpr const char* kLineForms =
    "telnet:HOST:PORT, tcp:HOST:PORT, serial:/dev/DEVICE (or /dev/DEVICE), exec:COMMAND or modem[:OPTIONS]";

struct LineSet {
    std::array<std::unique_ptr<pc::SerialLine>, 4> lines;
    std::array<std::string, 4> failures;  // why a configured line could not be reached; told after exit
};

// Opens one line from its setting; null with `error` set when it cannot be reached. A telnet
// line tells the server `terminalType` when asked.
std::unique_ptr<pc::SerialLine> OpenLine(const std::string& setting, std::string& error,
                                         const std::string& terminalType = kDefaultTerminalType);

// Opens what RILO_COMn names; an unset one has nothing behind it.
LineSet OpenLines(const Settings& settings);

}  // namespace host
