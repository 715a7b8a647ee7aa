/*
 * Asks DOS whether DESQview is running and keeps the answer in DESQviewPresent, which VideoSegment
 * consults, so detection has to come first.
 */
#include "screen/multitasker.h"

#include "pc/cpu.h"
#include "pc/video.h"

namespace screen::multitasker {
namespace {

constexpr uint8_t kDos = 0x21;
constexpr uint8_t kVideoBios = 0x10;
constexpr uint8_t kMonoMode = 7;
using pc::video::kColourSegment;
using pc::video::kMonoSegment;

}  // namespace

bool DESQviewPresent = false;

void StartMultitasker() { DetectDESQview(); }

bool DetectDESQview() {
    pc::Regs r;
    r.ax = 0x2B01;
    r.cx = 0x4445;
    r.dx = 0x5351;
    pc::Intr(kDos, r);
    DESQviewPresent = r.AL() != 0xFF;
    return DESQviewPresent;
}

uint16_t VideoSegment() {
    pc::Regs mode;
    mode.SetAH(0x0F);
    pc::Intr(kVideoBios, mode);
    const uint16_t fallback = mode.AL() == kMonoMode ? kMonoSegment : kColourSegment;
    if (!DESQviewPresent) return fallback;
    pc::Regs r;
    r.SetAH(0xFE);
    // ES takes the segment for the current video mode into the call and comes back holding the one
    // to paint into.
    r.es = fallback;
    r.di = 0;
    pc::Intr(kVideoBios, r);
    return r.es;
}

}  // namespace screen::multitasker
