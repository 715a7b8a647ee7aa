// The lines behind the COM ports, opened from the settings.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "host/settings.h"
#include "pc/serial_line.h"

namespace host {

struct LineSet {
    std::array<std::unique_ptr<pc::SerialLine>, 4> lines;
    std::array<std::string, 4> failures;  // why a configured line could not be reached; told after exit
};

// Opens one line from its setting; null with `error` set when it cannot be reached.
std::unique_ptr<pc::SerialLine> OpenLine(const std::string& setting, std::string& error);

// Opens what RILO_COMn names; unset means /dev/ttySn-1 when it exists, else nothing.
LineSet OpenLines(const Settings& settings);

}  // namespace host
