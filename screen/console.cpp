// Placeholder until the console lands: line output to DOS standard output only.
#include "screen/console.h"

#include <string>

#include "pc/program.h"

namespace screen::console {
bool DirectScreenWrite = true;
void StartConsole() {}
void SetWindow(int, int, int, int) {}
void ClearWindow() {}
void ClearToLineEnd() {}
void MoveCursor(int, int) {}
int CursorColumn() { return 1; }
int CursorRow() { return 1; }
void SetForeground(int) {}
void SetBackground(int) {}
void RestoreStartColours() {}
uint8_t TextAttribute() { return 7; }
void ConsoleWrite(std::string_view text) { pc::StdOutWrite(text); }
void ConsoleWrite(uint8_t byte) { pc::StdOutWrite(std::string(1, static_cast<char>(byte))); }
void ConsoleWriteLine(std::string_view text) { pc::StdOutWrite(std::string(text) + "\r\n"); }
void WaitMs(unsigned) {}
void ToneOn(unsigned) {}
void ToneOff() {}
bool KeyWaiting() { return false; }
uint8_t NextKey() { return 0; }
void RestoreStartMode() {}
}  // namespace screen::console
