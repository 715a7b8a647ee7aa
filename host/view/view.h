// A view of the PC: what the user sees drawn from one frame model, and what the user types and
// points read back. The presenter (presenter.h) owns the keys' routing, the bell's pace, the
// status, the overlays and the draws' timing for every view; a view only draws and reads.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/view/frame.h"
#include "host/view/input_decoder.h"

namespace host {

// How a run of overlay text looks: the terminal's own colours reversed (and bold), or as they are.
enum class OverlayLook { Reverse, ReverseBold, Plain };

// Text laid over the window at a cell (row, column from 0), UTF-8.
struct OverlayRun {
    int row0 = 0;
    int column0 = 0;
    std::string text;
    OverlayLook look = OverlayLook::Plain;
    bool operator==(const OverlayRun&) const = default;
};

// Everything a view draws, in the window's own cells: `shownRows` PC rows from `topRow` on, the
// status line under them, the overlays over both, and the cursor.
struct FrameModel {
    Frame screen;  // the PC's 80x25 cells, its cursor, the pointer laid in
    bool brightBackgrounds = false;  // the adapter's blink is off (iCE colours): bit 7 brightens the background
    int topRow = 0;  // the first PC row shown
    int shownRows = 0;  // how many show; 0 when the window is too small for the screen
    // While looking back, the cells of the shown rows (shownRows of kRowBytes), the kept rows and
    // the live screen under them; empty on the live screen.
    std::vector<uint8_t> lookBack;
    // Draw everything again, rather than what changed since the last frame.
    bool whole = true;
    std::string status;  // the status line's text under row 25; empty where the window has no row for it
    bool statusChanged = true;
    std::vector<OverlayRun> overlay;  // in the order drawn: the look back's marker, the help, the notices
    // A PC row to draw again whole though it did not change: a short notice went from over it.
    int repaintRow0 = -1;
    bool cursorShown = false;
    int cursorRow0 = 0;  // in the window
    int cursorColumn0 = 0;
};

struct WindowSize {
    int columns = 0;
    int rows = 0;
};

class View {
public:
    virtual ~View() = default;
    // Takes the user's terminal (or whatever shows the view); false, and nothing done, when it cannot.
    virtual bool Start() = 0;
    // Gives it back as it was. Safe at any time, more than once.
    virtual void Stop() = 0;
    // Around the shell escape: hands the terminal over as it was before the start, saying
    // `comeBack`; then takes it again.
    virtual void Suspend(std::string_view comeBack) = 0;
    virtual void Resume() = 0;
    // While suspended: the program handed over for did not run, so `comeBack` is taken off again.
    virtual void UnsayComeBack() {}

    // Whether the view draws frames; one that does not leaves the console's text to standard
    // output as plain lines, and tells notices as lines of their own.
    virtual bool DrawsFrames() const = 0;
    virtual WindowSize Window() const = 0;
    // True once after the window changed its size, the new size then in Window().
    virtual bool TakeWindowChange() = 0;
    virtual void Draw(const FrameModel& frame) = 0;
    // A notice, for a view that draws no frames (one that does gets it in the frame's overlay).
    virtual void Tell(std::string_view notice) = 0;
    virtual void Ring() = 0;
    // The title of the window the view shows in, where it has one.
    virtual void SetTitle(std::string_view) {}

    // Whether pointer reports are read at all.
    virtual bool Pointer() const = 0;
    // True when input is to be read now (`nowUs`).
    virtual bool InputDue(uint64_t nowUs) = 0;
    // Keys and pointer reports typed since the last read, without waiting, onto `events`.
    virtual void ReadInput(uint64_t nowUs, std::vector<InputEvent>& events) = 0;
    // When an input sequence cut off runs out of time; ExpireInput then gives what it was.
    virtual uint64_t InputExpiresUs() const = 0;
    virtual void ExpireInput(uint64_t nowUs, std::vector<InputEvent>& events) = 0;
};

}  // namespace host
