// A FOSSIL revision 5 driver on INT 14h, serving each port whose line can be reached.
#pragma once
#include <array>

#include "pc/serial_line.h"

namespace pc::fossil {

void PowerOn(const std::array<SerialLine*, 4>& lines);

}  // namespace pc::fossil
