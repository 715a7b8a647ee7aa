// The CPU as the programs meet it: the interrupt flag, the vector table, software interrupts,
// and the service step that moves the PC's devices on at every touch and delivers interrupts.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "pc/fossil_port.h"
#include "pc/mouse.h"
#include "pc/pic.h"
#include "pc/regs.h"
#include "pc/touch.h"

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
void DetachDevice(Device* device);
void DetachAllDevices();
bool InputWanted(const SerialLine& line);

// A touch at which a polling program may be idle (key test, mouse read, FOSSIL status). After
// several in a row with nothing happening, the PC waits off the CPU until something can happen.
void IdlePoint();
// The same where the main loop looks for work (key test, FOSSIL status, mouse read): a key in the
// BIOS buffer is work it is about to take (a paste, a held key), so the PC does not wait then.
// A program held elsewhere (a send the far end holds back) still waits with keys typed meanwhile.
void LoopIdlePoint();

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

// The PC's own FOSSIL and mouse drivers answer what a terminal asks for around every byte it
// draws where the call is made, while they are what is installed; anything else as installed.
[[gnu::always_inline]] inline void Intr(uint8_t n, Regs& regs) {
    Service();
    void (*const handler)(Regs&) = detail::touch.plainInterrupts[n];
    if (n == fossil::kInterrupt && handler == &fossil::detail::Serve && fossil::detail::AnswerFromBuffer(regs)) return;
    if (n == mouse::kInterrupt && handler == &mouse::detail::Int33 && mouse::detail::AnswerShowHide(regs)) return;
    // Through a copy, so that the caller's registers never have their address taken and the
    // short roads above keep them in the CPU's own registers.
    Regs passed = regs;
    handler(passed);
    regs = passed;
}

}  // namespace pc
