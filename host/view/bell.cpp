#include "host/view/bell.h"

namespace host {

bool BellPacer::Ring(unsigned bells, uint64_t nowUs) {
    if (bells == seen_) return false;
    seen_ = bells;
    if (rung_ && nowUs < lastRingUs_ + kBellGapUs) return false;
    rung_ = true;
    lastRingUs_ = nowUs;
    return true;
}

}  // namespace host
