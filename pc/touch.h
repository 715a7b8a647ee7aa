// The touch: the step at every port access, cli, sti, key test, delay and mouse call by which
// the PC's devices move on and its interrupts are delivered, inlined where it is made.
#pragma once
#include <array>
#include <cstdint>

#include "pc/regs.h"

namespace pc {

// A terminal drawing a burst touches the PC several times for every byte: the touch itself is
// inlined where it is made, on the state below; everything past its common case is out of line.
namespace detail {
// Every INT n as a plain function that calls what HookInterrupt installed (or nothing).
extern const std::array<void (*)(Regs&), 256> kCallInstalled;
// The CPU's state that the touch reads inline, reset whole at power-on (`touch = {}`); the rest
// of the CPU's is in cpu.cpp.
struct TouchState {
    bool interruptFlag = true;
    // The touch that does more than count comes next at `serviceTouch`: the devices' tick, or
    // sooner when an interrupt may be wanted (a request latched or unmasked, the flag set). The
    // touches still to go are counted down, so that a touch is one subtraction and a test; the
    // count of touches made, which the idle test and the ticks read, is worked out from the two.
    uint64_t touchesLeft = 1;
    uint64_t serviceTouch = 1;
    uint64_t nextTickTouch = 0;  // the touch at which the devices tick next
    uint64_t lastWorkTouch = 0;  // the touch at which the program last did work
    bool loopStarted = false;
    // INT n handlers as plain functions, one for every number: a driver's own, or one that calls
    // the std::function installed (or nothing), so a call is never tested for an empty slot.
    std::array<void (*)(Regs&), 256> plainInterrupts = kCallInstalled;
};
extern TouchState touch;
void ServiceNow();
void StartLoop();
inline uint64_t Touches() { return touch.serviceTouch - touch.touchesLeft; }
// The next service at touch `at`, or at the next touch if that has come already.
inline void ServiceAt(uint64_t at) {
    const uint64_t now = Touches();
    touch.serviceTouch = at > now ? at : now + 1;
    touch.touchesLeft = touch.serviceTouch - now;
}
// The PIC's request lines or mask changed, or the flag was set: the next touch looks.
inline void InterruptMayBeWanted() { ServiceAt(Touches() + 1); }
}  // namespace detail

// The step at every touch of the PC (port access, cli, sti, key test, delay, mouse call):
// devices first, then any interrupt the PIC raises while the flag is set.
[[gnu::always_inline]] inline void Service() {
    if (--detail::touch.touchesLeft == 0) detail::ServiceNow();
}

// The program did work at this touch (it took a received byte): it is not idle.
inline void NoteWork() { detail::touch.lastWorkTouch = detail::Touches(); }
// Changes whenever the program does work: a watcher of its output looks again only after one.
inline uint64_t LastWorkTouch() { return detail::touch.lastWorkTouch; }

// The touches by which a program's main loop looks for work: a key test, a mouse read, a FOSSIL
// status call. The first one after power-on runs the hook (cpu.h): the program's main loop has begun.
inline void LoopPoll() {
    if (!detail::touch.loopStarted) detail::StartLoop();
}
inline bool LoopStarted() { return detail::touch.loopStarted; }

}  // namespace pc
