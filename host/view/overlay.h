// What shows over the PC's screen and what a key does there: a window too small for the screen,
// a notice, the help, the look back, or the live screen, where keys go to the PC. Only keys that
// send nothing by the programs' rules serve these, so nothing the host sees changes.
#pragma once
#include <cstddef>
#include <string>

#include "host/view/input_decoder.h"

namespace host {

enum class OverlayMode { TooSmall, Notice, Help, LookBack, Live };

// What the session does with a key the overlay has seen.
struct KeyOutcome {
    enum class Action { None, ToggleCapture, OpenHelp };
    bool toPc = false;  // the key goes on to the BIOS keyboard
    bool redrawWhole = false;  // what shows changed under the overlay: draw everything again
    Action action = Action::None;
    bool operator==(const KeyOutcome&) const = default;
};

class Overlay {
public:
    // Rows a notch of the mouse wheel moves the look back.
    static constexpr size_t kWheelRows = 3;

    OverlayMode Mode(int shownRows) const;
    const std::string& Notice() const { return notice_; }
    bool Help() const { return help_; }
    // How many rows above the live view's top the view begins; 0 the live screen.
    size_t Back() const { return back_; }

    // A notice over the screen until the next key.
    void ShowNotice(const std::string& text) { notice_ = text; }
    void OpenHelp() { help_ = true; }

    // A key typed while the window shows `shownRows` of the PC's (0: too small) and `mostBack`
    // rows lie above the live view's top. Over the notice, the help or the look back, a key
    // closes it and goes no further, but Alt-X always leaves; PgUp and PgDn look back (in board
    // mode they are the board's, and Shift-PgUp and Shift-PgDn look back); Alt-C and Alt-H are
    // the capture and the help.
    KeyOutcome Key(const BiosKey& key, int shownRows, size_t mostBack, bool boardMode = false);
    // The wheel moved `notches` (up: negative); true when the look moved.
    bool Wheel(int notches, size_t mostBack);
    // `rows` more were kept while looking back: the view stays put on what it showed.
    void Kept(size_t rows, size_t mostBack);
    // Whether pointer reports pick on the PC's screen: only while it is what shows.
    bool PointerPicks() const { return back_ == 0 && !help_; }

private:
    bool LookBack(long rows, size_t mostBack);

    std::string notice_;
    bool help_ = false;
    size_t back_ = 0;
};

}  // namespace host
