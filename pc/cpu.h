// The CPU as the programs meet it: the interrupt flag, the vector table, software interrupts,
// and the service step that moves the PC's devices on at every touch and delivers interrupts.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "pc/pic.h"
#include "pc/regs.h"

namespace pc {

struct SerialLine;

// An interrupt-handler entry: it saves and restores what it uses and returns with IRET.
using IsrEntry = void (*)();

void cli();
void sti();
bool InterruptFlag();

// DOS functions 35h and 25h. A null entry is the PC's own default handler (it ends the interrupt).
IsrEntry GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, IsrEntry entry);

// INT n with registers. BIOS, DOS and drivers install what answers each number; an interrupt
// with nothing installed returns the registers unchanged, as an IRET stub would.
using SoftwareInterrupt = std::function<void(Regs&)>;
inline void Intr(uint8_t n, Regs& regs);
// Installs `handler` for INT n and returns what was there, so that a driver can chain to it.
SoftwareInterrupt HookInterrupt(uint8_t n, SoftwareInterrupt handler);

// A device moved on by the service step. Each works out its own interrupt line in one place.
struct Device {
    virtual ~Device() = default;
    // Moves the device on to `nowUs` (takes what its line holds, paces reception). True when it did something.
    virtual bool Tick(uint64_t nowUs) = 0;
    // Earliest time at which it will act without outside input; UINT64_MAX for never.
    virtual uint64_t NextDueUs() const { return UINT64_MAX; }
    // Whether it would take a byte off `line` now. A line no device would read from is not
    // watched by the idle wait: its bytes wait in the host's buffers until they are wanted.
    virtual bool WantsInput(const SerialLine& /*line*/) const { return false; }
    // The PC is about to wait off the CPU: a last look at what the program left, at no wake-up's cost.
    virtual void BeforeWait(uint64_t /*nowUs*/) {}
};
void AttachDevice(Device* device);
// A look at the PC's state at every step that would tick the devices, also while the clock
// has not moved on, which in a burst is thousands of touches: for a watch that must not miss
// quick changes (the presenter's, for rows scrolling off the screen). It must be cheap; null
// for none. Power-on clears it.
void SetTouchWatcher(void (*watcher)());
void DetachDevice(Device* device);
void DetachAllDevices();
bool InputWanted(const SerialLine& line);

// The step at every touch of the PC (port access, cli, sti, key test, delay, mouse call):
// devices first, then any interrupt the PIC raises while the flag is set.
inline void Service();

// A touch at which a polling program may be idle (key test, mouse read, FOSSIL status). After
// several in a row with nothing happening, the PC waits off the CPU until something can happen.
void IdlePoint();
// The program did work at this touch (it took a received byte): it is not idle.
inline void NoteWork();

// The touches by which a program's main loop looks for work: a key test, a mouse read, a FOSSIL
// status call. The first one after power-on runs the hook: the program's main loop has begun.
inline void LoopPoll();
void SetLoopStartHook(std::function<void()> hook);

// How often the PC has waited off the CPU: a line whose descriptor woke the wait reads it at once.
uint64_t IdleWaits();

// Waits (servicing the PC, off the CPU) until the clock reaches `untilUs`.
void WaitUntil(uint64_t untilUs);

// The host's wait on its descriptors: returns when one is ready or after `timeoutMs`.
using IdleWaiter = std::function<void(int timeoutMs)>;
void SetIdleWaiter(IdleWaiter waiter);

// Resets the flag, the vector table, the software interrupts, the devices and the idle state.
void ResetCpu();

// A terminal drawing a burst touches the PC several times for every byte: the touch itself is
// inlined where it is made, on the state below; everything past its common case is out of line.
namespace detail {
extern bool interruptFlag;
// One count of touches serves both the devices' ticks and the idle test: a touch is one add.
extern uint64_t touches;
extern uint64_t nextTickTouch;  // the touch at which the devices tick next
// The next touch that does more than count: the devices' tick, or sooner when an interrupt may be
// wanted (a request latched or unmasked, the flag set), so the common touch tests one number.
extern uint64_t nextServiceTouch;
extern uint64_t lastWorkTouch;  // the touch at which the program last did work
extern bool loopStarted;
// INT n handlers as plain functions, one for every number: a driver's own, or one that calls
// the std::function installed (or nothing), so a call is never tested for an empty slot.
extern std::array<void (*)(Regs&), 256> plainInterrupts;
void ServiceNow();
void StartLoop();
// The PIC's request lines or mask changed, or the flag was set: the next touch looks.
inline void InterruptMayBeWanted() { nextServiceTouch = 0; }
}  // namespace detail

[[gnu::always_inline]] inline void Service() {
    if (++detail::touches >= detail::nextServiceTouch) detail::ServiceNow();
}

[[gnu::always_inline]] inline void Intr(uint8_t n, Regs& regs) {
    Service();
    detail::plainInterrupts[n](regs);
}

inline void NoteWork() { detail::lastWorkTouch = detail::touches; }
// Changes whenever the program does work: a watcher of its output looks again only after one.
inline uint64_t LastWorkTouch() { return detail::lastWorkTouch; }

inline void LoopPoll() {
    if (!detail::loopStarted) detail::StartLoop();
}
inline bool LoopStarted() { return detail::loopStarted; }

}  // namespace pc
