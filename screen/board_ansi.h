// The board mode's renderer: the ANSI that BBS terminals draw today, over the same console and
// video memory as the classic renderer (screen/ansi.*), which stays the default.
//
// Every CSI is read to its final byte, whatever its parameters, private marker or intermediates;
// what is not drawn leaves nothing on the screen. OSC, DCS, APC, PM and SOS strings are swallowed
// to their terminator (ST, or BEL). Of the C0 bytes the mode acts on these, and draws every other
// one as its CP437 glyph, as BBS terminals do:
//
// | byte | action |
// |---|---|
// | 00h NUL | nothing (padding) |
// | 07h BEL | the bell |
// | 08h BS | one column left, nothing erased |
// | 09h HT | to the next tab stop (every 8 columns from column 1: 9, 17, ... 73, then 80) |
// | 0Ah LF | one row down, scrolling at the scroll region's bottom |
// | 0Ch FF | the screen cleared, the cursor at 1, 1 |
// | 0Dh CR | column 1 |
// | 1Bh ESC | starts a sequence |
//
// Answers to the host's queries (DSR 5n and 6n, DA) wait in a small buffer for the terminal to
// send through its own link. The DA answer is ESC [ ? 1 ; 0 c: a VT101 without options, which
// boards take for a plain ANSI terminal; the terminal does not claim CTerm's extensions.
#pragma once
#include <cstdint>
#include <string_view>

namespace screen::board {

void ResetRenderer();
void RenderByte(uint8_t b);

// What the renderer has to say to the host, oldest first; empty when nothing waits.
std::string_view PendingAnswer();
void ClearAnswer();

// The PC colour (0-15) nearest to an RGB colour, for SGR 38/48.
uint8_t NearestPcColour(int red, int green, int blue);

}  // namespace screen::board
