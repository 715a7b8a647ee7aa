/*
 * Passes mouse reports through, but delays a release that follows its press too soon, in a single
 * slot the caller empties through Due.
 */
#include "host/view/pointer.h"

namespace host {

std::optional<MouseReport> PointerFeed::Apply(const MouseReport& report, uint64_t nowUs) {
    // Only a newly set bit restarts the press time; moves and releases leave it.
    if (report.buttons & ~buttons_) pressedAtUs_ = nowUs;
    buttons_ = report.buttons;
    return report;
}

std::optional<MouseReport> PointerFeed::Report(const MouseReport& report, uint64_t nowUs) {
    if (held_) {  // later reports wait behind the held one; the last of them counts
        held_ = report;
        return std::nullopt;
    }
    const bool releases = (buttons_ & ~report.buttons) != 0;
    // Pressed at 100'000, a release at 120'000 is held until 150'000.
    if (releases && nowUs < pressedAtUs_ + kMinPressUs) {
        held_ = report;
        return std::nullopt;
    }
    return Apply(report, nowUs);
}

std::optional<MouseReport> PointerFeed::Due(uint64_t nowUs) {
    if (!held_ || nowUs < pressedAtUs_ + kMinPressUs) return std::nullopt;
    const MouseReport report = *held_;
    held_.reset();
    // A button new in the held report counts as pressed from now.
    return Apply(report, nowUs);
}

void PointerFeed::Reset() {
    buttons_ = 0;
    pressedAtUs_ = 0;
    held_.reset();
}

}  // namespace host
