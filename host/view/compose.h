// The frame model of one draw, composed from the PC's screen as last seen, the window, the
// overlay's state and the status: the same for every view.
#pragma once
#include <cstddef>

#include "host/view/fit.h"
#include "host/view/overlay.h"
#include "host/view/scrollback.h"
#include "host/view/view.h"

namespace host {

// The PC's screen and how it fits the window at this draw.
struct ShownScreen {
    const Frame& screen;
    WindowSize window;
    int topRow = 0;
    int shownRows = 0;
    bool whole = true;
    bool boardMode = false;  // the board mode draws the host's bytes: its keys are told in the help
};

// Fills `model` (its room kept from draw to draw): the shown rows, the look back's rows out of
// `kept` where the overlay looks back (`mostBack` rows above the live view's top), the status line
// where the window has a row for it, the overlay's runs, the cursor.
void ComposeModel(const ShownScreen& shown, const Overlay& overlay, const Scrollback& kept, size_t mostBack,
                  const StatusInfo& status, bool statusChanged, FrameModel& model);

// The short notice showing (none: ""), one line a row under the middle so that a notice of the
// other kind, in the middle, is not hidden by it; `repaint`: one came or went, so the row under
// it is drawn again.
void ComposeShortNotice(const ShownScreen& shown, const std::string& notice, bool repaint, FrameModel& model);

}  // namespace host
