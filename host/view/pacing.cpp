/*
 * Turns the times of waits, changes and draws into the time the next draw is due, all on one
 * microsecond clock.
 */
#include "host/view/pacing.h"

#include <algorithm>

namespace host {

void DrawPacing::Waits(uint64_t idleWaits, uint64_t nowUs) {
    if (idleWaits != waitsSeen_) waitsSeen_ = idleWaits, busySinceUs_ = nowUs;
}

void DrawPacing::Changed(uint64_t nowUs) {
    lastChangeUs_ = nowUs;
    burstEnded_ = false;
}

void DrawPacing::BeforeWait(bool pending, uint64_t nowUs) {
    if (pending && nowUs >= busySinceUs_ + kBurstUs) burstEnded_ = true;
}

uint64_t DrawPacing::DueUs() const {
    if (lastDrawUs_ == 0) return 0;  // the first frame (the banner), and the one back from a shell, at once
    // Drawn at 100'000 and changed at 101'000, this is max(113'000, 108'000), which beats the
    // interval's 115'000.
    const uint64_t settled = std::max(lastChangeUs_ + (burstEnded_ ? 0 : kSettledUs), lastDrawUs_ + kSettledDrawGapUs);
    return std::min(lastDrawUs_ + frameIntervalUs_, settled);
}

void DrawPacing::Drew(uint64_t nowUs) {
    // Needs the previous draw's time, so it precedes the update below; at interval 15'000, a gap
    // under 17'000 gives 20'000.
    const bool busy = nowUs < lastDrawUs_ + frameIntervalUs_ + 2 * kPollIntervalUs;  // changed all along
    frameIntervalUs_ =
        busy ? std::min(frameIntervalUs_ + kFrameIntervalStepUs, kBusyFrameIntervalUs) : kFrameIntervalUs;
    lastDrawUs_ = nowUs;
}

}  // namespace host
