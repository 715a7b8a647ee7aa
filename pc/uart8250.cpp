// Placeholder until the UART lands.
#include "pc/uart8250.h"

namespace pc::uart {
void PowerOn(const std::array<SerialLine*, 4>&) {}
}  // namespace pc::uart
