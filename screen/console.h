// The text console: the PC's text screen, keyboard and speaker, as all three programs use them.
// Positions are 1-based, column 1-80 and row 1-25, inside the current window.
#pragma once
#include <cstdint>
#include <string_view>

namespace screen::console {

// Start-up, before the other services: mode, StartMode and StartAttribute, delay, Ctrl-Break.
void StartConsole();

void SetWindow(int left, int top, int right, int bottom);
void ClearWindow();
void ClearToLineEnd();
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
void SetForeground(int colour);
void SetBackground(int colour);
void RestoreStartColours();
uint8_t TextAttribute();

void ConsoleWrite(std::string_view text);
void ConsoleWrite(uint8_t byte);
void ConsoleWriteLine(std::string_view text);

void WaitMs(unsigned ms);
void ToneOn(unsigned hz);
void ToneOff();

bool KeyWaiting();
uint8_t NextKey();  // the character code; for an extended key 0, then its scan code

void RestoreStartMode();

// On: characters are stored straight into the adapter's memory; off: written through the video BIOS.
extern bool DirectScreenWrite;

}  // namespace screen::console
