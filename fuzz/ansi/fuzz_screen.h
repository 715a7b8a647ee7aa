// What the renderers' fuzz targets share: the PC powered on once, and for each input a blank
// console in light grey on black, its way of writing picked by the first byte, so that both the
// direct and the BIOS road are explored.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pc/machine.h"
#include "pc/program.h"
#include "screen/console.h"

namespace fuzz {

inline void Check(bool ok) {
    if (!ok) std::abort();
}

inline void StartScreen(const uint8_t* data, size_t size) {
    static const bool poweredOn = [] {
        pc::PowerOn({.virtualClock = true});
        pc::SetStdOutSink(nullptr);
        return true;
    }();
    (void)poweredOn;
    screen::console::StartConsole();
    screen::console::DirectScreenWrite = size == 0 || (data[0] & 1) == 0;
    screen::console::SetWindow(1, 1, 80, 25);
    screen::console::SetForeground(7);
    screen::console::SetBackground(0);
    screen::console::ClearWindow();
}

}  // namespace fuzz
