// The text console: the PC's text screen, keyboard and speaker, as all three programs use them.
// Positions are 1-based, column 1-80 and row 1-25, inside the current window.
#pragma once
#include <cstdint>
#include <string_view>

namespace screen::console {

// Start-up, before the other services: mode, StartMode and StartAttribute, delay, Ctrl-Break.
void StartConsole();

// Screen coordinates; the cursor goes to the window's top-left. A window off the screen or
// upside down is ignored.
void SetWindow(int left, int top, int right, int bottom);
void ClearWindow();
void ClearToLineEnd();
// Window coordinates; a move outside the window is ignored.
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
void SetForeground(int colour);
void SetBackground(int colour);
void RestoreStartColours();
uint8_t TextAttribute();

// Each byte at the cursor in the current attribute; 13, 10, 8 and 7 act, every other byte is a glyph.
void ConsoleWrite(std::string_view text);
void ConsoleWrite(uint8_t byte);
void ConsoleWriteLine(std::string_view text);

void WaitMs(unsigned ms);
void ToneOn(unsigned hz);
void ToneOff();

bool KeyWaiting();
uint8_t NextKey();  // the character code; for an extended key 0, then its scan code

void RestoreStartMode();

// What the board-mode renderer needs beyond the classic one, in screen coordinates (1-based) and
// the current attribute; none of them moves the cursor.
void PutGlyphAt(int column, int row, uint8_t ch);
// A glyph written as ConsoleWrite writes it while the cursor is short of the window's right
// edge; false, and nothing written, with the cursor on that edge.
bool ConsoleWriteShortOfEdge(uint8_t byte);
// Rows top..bottom scrolled by `lines`: up when positive, down when negative; blanks come in.
void ScrollRows(int top, int bottom, int lines);
// The cells of `row` from `column` on moved `count` places: right (blanks at column) when
// positive, left (blanks at the row's end) when negative.
void ShiftCells(int row, int column, int count);
void SetCursorShown(bool shown);

// The mode and attribute found at start-up.
uint8_t StartMode();
uint8_t StartAttribute();

// On: characters are stored straight into the adapter's memory; off: written through the video BIOS.
extern bool DirectScreenWrite;

}  // namespace screen::console
