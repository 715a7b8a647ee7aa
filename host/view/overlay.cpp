/*
 * Decides what covers the live screen and which keys go on to the PC. The notice, the help flag
 * and the distance looked back are shared state, which Mode ranks and Key acts on. Paging, the
 * wheel and the return to the live screen all go through LookBack, which keeps the distance within
 * 0 and mostBack.
 */
#include "host/view/overlay.h"

#include <algorithm>

#include "host/view/key_queue.h"
#include "pc/keyboard.h"

namespace host {

OverlayMode Overlay::Mode(int shownRows) const {
    if (shownRows == 0) return OverlayMode::TooSmall;
    if (!notice_.empty()) return OverlayMode::Notice;
    if (help_) return OverlayMode::Help;
    if (back_ > 0) return OverlayMode::LookBack;
    return OverlayMode::Live;
}

KeyOutcome Overlay::Key(const BiosKey& key, int shownRows, size_t mostBack, bool boardMode) {
    const bool leaves = key == kAltXKey;
    switch (Mode(shownRows)) {
    case OverlayMode::TooSmall: return {.toPc = leaves};
    case OverlayMode::Notice:
    case OverlayMode::Help:
        notice_.clear();
        help_ = false;
        return {.toPc = leaves, .redrawWhole = true};
    case OverlayMode::LookBack:
    case OverlayMode::Live: break;
    }
    const long page = std::max(shownRows - 1, 1);
    if (key.character == 0 && (!boardMode || key.shifted)) {
        if (key.scanCode == pc::keyboard::scan::kPageUp) return {.redrawWhole = LookBack(page, mostBack)};
        if (key.scanCode == pc::keyboard::scan::kPageDown) return {.redrawWhole = LookBack(-page, mostBack)};
    }
    // Comes after the paging keys, which would otherwise snap back to the live screen too. While
    // looking back, Alt-C and Alt-H just end the look.
    if (back_ > 0) return {.toPc = leaves, .redrawWhole = LookBack(-static_cast<long>(back_), mostBack)};
    if (key == kAltCKey) return {.action = KeyOutcome::Action::ToggleCapture};
    if (key == kAltHKey) {
        help_ = true;
        return {.action = KeyOutcome::Action::OpenHelp};
    }
    return {.toPc = true};
}

bool Overlay::Wheel(int notches, size_t mostBack) {
    if (!notice_.empty() || help_) return false;
    return LookBack(-notches * static_cast<long>(kWheelRows), mostBack);
}

void Overlay::Kept(size_t rows, size_t mostBack) {
    // The distance grows with the rows kept, so the same text stays in view: 10 back and 3 new
    // rows give 13.
    if (back_ > 0) back_ = std::min(back_ + rows, mostBack);
}

bool Overlay::LookBack(long rows, size_t mostBack) {
    // Signed arithmetic lets a page down overshoot: 5 back less 24 is -19, clamped to 0.
    const long back = std::clamp(static_cast<long>(back_) + rows, 0L, static_cast<long>(mostBack));
    if (static_cast<size_t>(back) == back_) return false;
    back_ = static_cast<size_t>(back);
    return true;
}

}  // namespace host
