// The console's text as plain lines for the user's terminal, before the full-screen view and in
// plain mode: CP437 as UTF-8, CR and LF as line moves, and no other control byte passed on, so
// that nothing a host sends can drive the user's terminal (its title, clipboard, key reports).
#pragma once
#include <string>
#include <string_view>

namespace host {

class PlainText {
public:
    // The UTF-8 text for the console bytes `cp437`; a CR is held until the next byte shows
    // whether it ends a line (CR LF gives one new line).
    std::string Translate(std::string_view cp437);
    // Blanks for a cursor moved forward along the line to `column0` (a host's cursor-forward)
    // since the text last ended; nothing for any other move, which plain lines cannot show.
    std::string MoveTo(int column0, int row0);

private:
    bool pendingCr_ = false;
    int column0_ = 0, row0_ = 0;  // where the PC's cursor stands after the text so far
};

}  // namespace host
