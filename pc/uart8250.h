// National Semiconductor INS8250/16450 UARTs at the four standard bases, wired to host lines.
#pragma once
#include <array>
#include <cstdint>

#include "pc/serial_line.h"

namespace pc::uart {

constexpr std::array<uint16_t, 4> kBases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::array<int, 4> kIrqs = {4, 3, 4, 3};

// Fits a UART at each base whose line is not null; a base without one reads FFh.
void PowerOn(const std::array<SerialLine*, 4>& lines);

}  // namespace pc::uart
