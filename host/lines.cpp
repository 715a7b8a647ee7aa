// Placeholder until the host lines land.
#include "host/lines.h"

namespace host {
LineSet OpenLines(const Settings&) { return {}; }
}  // namespace host
