// Keyboard commands: every character to the host; Alt-J runs the command interpreter, Alt-X ends.
#include <cstring>

#include "pc/dos_env.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "pc/video.h"
#include "screen/console.h"
#include "screen/mouse.h"
#include "term/link.h"
#include "term/term.h"

namespace term {
namespace {

namespace console = screen::console;
using screen::mouse::MousePresent;

namespace scan = pc::keyboard::scan;
using pc::runerror::kNotEnoughMemory;
constexpr int kBrightWhite = 15;
constexpr int kBlack = 0;

}  // namespace

void HandleKey() {
    const uint8_t character = console::NextKey();
    if (character != 0) {
        link::SendByte(character);
        return;
    }
    // A zero character announces an extended key, so the second read fetches its scan code.
    // Without it the scan code would be taken for a typed character on the next call.
    switch (console::NextKey()) {
    case scan::kAltJ: ShellEscape(); break;
    case scan::kAltX: QuitRequested = true; break;
    default: break;  // function, cursor and other Alt keys are not the host's
    }
}

// Runs the command interpreter and puts the terminal's screen back afterwards. The copy is made
// only if a page of memory can be had; otherwise the interpreter runs over the current screen and
// nothing is restored.
void ShellEscape() {
    if (MousePresent) screen::mouse::MouseHide();
    const bool screenSaved = pc::memory::MaxAvail() >= kPageBytes;
    uint8_t* copy = nullptr;
    int savedColumn = 0, savedRow = 0;
    uint8_t* screen = pc::video::Memory(ScreenSegment);
    if (screenSaved) {
        // The cursor position is read before ClearWindow, which moves the cursor to the window's
        // top-left.
        savedColumn = console::CursorColumn();
        savedRow = console::CursorRow();
        copy = static_cast<uint8_t*>(pc::memory::GetMem(kPageBytes));
        if (screen) std::memcpy(copy, screen, kPageBytes);
        console::RestoreStartColours();
        console::ClearWindow();
    }
    const int error = pc::dos::Exec(pc::dos::GetEnv("COMSPEC"), "");
    if (screenSaved) {
        // The copy is written back only where the video memory could be read; the block is freed
        // either way.
        if (screen) std::memcpy(screen, copy, kPageBytes);
        pc::memory::FreeMem(copy, kPageBytes);
        console::MoveCursor(savedColumn, savedRow);
    }
    // Comes after the restore, which would otherwise overwrite the message.
    if (error == kNotEnoughMemory) {
        console::SetForeground(kBrightWhite);
        console::SetBackground(kBlack);
        console::ConsoleWriteLine("NOT ENOUGH MEMORY AVAILABLE TO JUMP TO OPERATING SYSTEM");
    }
    if (MousePresent) screen::mouse::MouseShow();
}

}  // namespace term
