// Any byte stream through RenderByte: no crash, the collected sequence never over 51
// characters, the cursor always on the screen, and the window back at the top-left after every byte.
#include <cstdint>
#include <cstdlib>

#include "pc/machine.h"
#include "pc/program.h"
#include "pc/video.h"
#include "screen/ansi.h"
#include "screen/console.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool poweredOn = [] {
        pc::PowerOn({.virtualClock = true});
        pc::SetStdOutSink(nullptr);
        return true;
    }();
    (void)poweredOn;
    // The first byte picks the way the console writes, so both roads are explored.
    screen::console::StartConsole();
    screen::console::DirectScreenWrite = size == 0 || (data[0] & 1) == 0;
    screen::console::SetWindow(1, 1, 80, 25);
    screen::console::SetForeground(7);
    screen::console::SetBackground(0);
    screen::console::ClearWindow();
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
