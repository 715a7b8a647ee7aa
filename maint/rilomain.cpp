// Placeholder until the nightly run lands.
#include "maint/rilomain.h"

namespace maint {
void Main() {}
}  // namespace maint
