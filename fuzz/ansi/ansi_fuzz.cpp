// Any byte stream through RenderByte: no crash, the collected sequence never over 51
// characters, the cursor always on the screen, and the window back at the top-left after every byte.
#include <cstdint>

#include "fuzz/ansi/fuzz_screen.h"
#include "pc/video.h"
#include "screen/ansi.h"
#include "screen/console.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartScreen(data, size);
    screen::ansi::ResetRenderer();
    for (size_t i = 0; i < size; ++i) {
        screen::ansi::RenderByte(data[i]);
        Check(screen::ansi::Renderer.SequenceBuffer.length <= 51);
        Check(pc::video::CursorColumn0() >= 0 && pc::video::CursorColumn0() < 80);
        Check(pc::video::CursorRow0() >= 0 && pc::video::CursorRow0() < 25);
        Check(screen::console::CursorColumn() == pc::video::CursorColumn0() + 1);  // the window starts at 1, 1
        Check(screen::console::CursorRow() == pc::video::CursorRow0() + 1);
        Check(screen::ansi::Renderer.Foreground < 32);
    }
    return 0;
}
