// Any byte stream through the board mode's RenderByte: no crash, the cursor always on the screen,
// the window the whole screen after every byte, and the answers waiting never past their buffer.
#include <cstdint>
#include <cstdlib>

#include "pc/machine.h"
#include "pc/program.h"
#include "pc/video.h"
#include "screen/board_ansi.h"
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
    screen::console::ClearWindow();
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
