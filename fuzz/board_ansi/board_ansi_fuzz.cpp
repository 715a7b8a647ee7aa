// Any byte stream through the board mode's RenderByte: no crash, the cursor always on the screen,
// the window the whole screen after every byte, and the answers waiting never past their buffer.
#include <cstdint>

#include "fuzz/ansi/fuzz_screen.h"
#include "pc/video.h"
#include "screen/board_ansi.h"
#include "screen/console.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartScreen(data, size);
    screen::board::ResetRenderer();
    screen::board::ClearAnswer();
    for (size_t i = 0; i < size; ++i) {
        screen::board::RenderByte(data[i]);
        Check(pc::video::CursorColumn0() >= 0 && pc::video::CursorColumn0() < 80);
        Check(pc::video::CursorRow0() >= 0 && pc::video::CursorRow0() < 25);
        Check(screen::console::CursorColumn() == pc::video::CursorColumn0() + 1);
        Check(screen::console::CursorRow() == pc::video::CursorRow0() + 1);
        Check(screen::board::PendingAnswer().size() <= 32);
    }
    return 0;
}
