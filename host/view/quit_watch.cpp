#include "host/view/quit_watch.h"

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/program.h"
#include "pc/video.h"

namespace host {
namespace {

struct QuitWatch final : pc::Device {
    uint64_t typedUs = UINT64_MAX;

    bool Tick(uint64_t nowUs) override {
        if (typedUs == UINT64_MAX || nowUs < typedUs + kQuitGraceUs) return false;
        typedUs = UINT64_MAX;
        // The shutdown's last step, the start-up mode set again, clears the screen; the exit
        // procedures the program left release its board and its line.
        pc::Regs r;
        r.ax = pc::video::Mode();
        pc::Intr(0x10, r);
        pc::Terminate(0);
    }
    uint64_t NextDueUs() const override { return typedUs == UINT64_MAX ? UINT64_MAX : typedUs + kQuitGraceUs; }
} watch;

}  // namespace

void ArmQuitWatch() {
    watch.typedUs = UINT64_MAX;
    pc::AttachDevice(&watch);
}

void NoteQuitTyped() {
    // Only the first Alt-X counts: a player pressing it again is not given more time.
    if (watch.typedUs == UINT64_MAX) watch.typedUs = pc::clock::NowUs();
}

}  // namespace host
