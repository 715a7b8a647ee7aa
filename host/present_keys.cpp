/*
 * Holds typed keys until there is room for them, with Alt-X put ahead of those waiting, and spaces
 * out the bells.
 */
#include "host/present_keys.h"

namespace host {

void KeyQueue::Add(const BiosKey& key) {
    if (key == kAltXKey)
        keys_.push_front(key);
    else
        keys_.push_back(key);
}

bool KeyQueue::Feed(const std::function<int()>& room, const std::function<void(const BiosKey&)>& push) {
    bool fed = false;
    for (int free = keys_.empty() ? 0 : room(); free > 0 && !keys_.empty(); --free) {
        push(keys_.front());
        keys_.pop_front();
        fed = true;
    }
    return fed;
}

bool BellPacer::Ring(unsigned bells, uint64_t nowUs) {
    if (bells == seen_) return false;
    // Marked as seen even inside the gap, so those bells are dropped, not rung late.
    seen_ = bells;
    if (rung_ && nowUs < lastRingUs_ + kBellGapUs) return false;
    rung_ = true;
    lastRingUs_ = nowUs;
    return true;
}

}  // namespace host
