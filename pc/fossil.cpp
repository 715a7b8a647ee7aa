// Placeholder until the FOSSIL driver lands.
#include "pc/fossil.h"

namespace pc::fossil {
void PowerOn(const std::array<SerialLine*, 4>&) {}
}  // namespace pc::fossil
