#include "pc/cpu.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/pic.h"
#include "pc/ports.h"
#include "pc/program.h"

namespace pc {

namespace {
// The CPU's state but for the touch's (touch.h), reset whole at power-on (`state = {}`).
struct State {
    std::array<SoftwareInterrupt, 256> softwareInterrupts{};
    std::array<IsrEntry, 256> vectors{};
    std::vector<Device*> devices;
    unsigned touchesPerTick = 1;  // see kTouchesPerTick
    bool ticking = false;
    uint64_t lastTickUs = UINT64_MAX;
    IdleWaiter idleWaiter;
    uint64_t idleWaits = 0;
    std::function<void()> loopStartHook;
    uint64_t breakSeenUs = UINT64_MAX;  // when the break waiting now was first seen
} state;

// INT n through what HookInterrupt installed, for a handler that is not a plain function.
template <size_t N>
void CallInstalled(Regs& regs) {
    if (state.softwareInterrupts[N]) state.softwareInterrupts[N](regs);
}
}  // namespace

constexpr std::array<void (*)(Regs&), 256> detail::kCallInstalled = []<size_t... N>(std::index_sequence<N...>) {
    return std::array<void (*)(Regs&), 256>{&CallInstalled<N>...};
}
(std::make_index_sequence<256>());
constinit detail::TouchState detail::touch;  // before any static constructor can touch the PC

namespace {

using detail::kCallInstalled;
using detail::touch;
using detail::Touches;

// Quiet touches in a row before a polling program counts as idle; low enough that an idle
// terminal sleeps at once, high enough that a busy one never does.
constexpr unsigned kIdleStreak = 32;
// The longest idle wait. Keys, host bytes and signals end it at once through their descriptors,
// and every device with something timed to do says when (NextDueUs), so it bounds only how often
// an idle program wakes: each wake-up costs the host a context switch.
constexpr uint64_t kMaxIdleWaitUs = 250'000;

// Touches between two ticks of the devices on the real clock. A touch takes nanoseconds and the
// devices' work is timed in microseconds: a terminal drawing a burst touches the PC several times
// a byte, and ticking each device at every touch would cost more than the drawing. On the virtual
// clock every touch ticks, so tests see each step at once.
constexpr unsigned kTouchesPerTick = 64;

bool TickDevices() {
    if (state.ticking) return false;
    const uint64_t now = clock::NowUs();
    // On the real clock, touches that see the same reading come microseconds apart: the lines
    // have nothing new for them, and a terminal drawing a burst touches the PC several times a byte.
    if (!clock::IsVirtual() && now == state.lastTickUs) return false;
    state.lastTickUs = now;
    // A device may end the program from its tick (a break or an Alt-X overdue): unwinding, it is over.
    struct Ticking {
        Ticking() { state.ticking = true; }
        ~Ticking() { state.ticking = false; }
    } inTick;
    bool active = false;
    for (size_t i = 0; i < state.devices.size(); ++i) active |= state.devices[i]->Tick(now);
    return active;
}

// The CPU's response to INTR: acknowledge, clear IF, run the vector; IRET restores IF.
bool DeliverInterrupts() {
    bool delivered = false;
    while (touch.interruptFlag) {
        const int irq = pic::PendingIrq();
        if (irq < 0) break;
        pic::Acknowledge(irq);
        touch.interruptFlag = false;
        if (IsrEntry entry = state.vectors[pic::kBaseVector + irq])
            entry();
        else
            outb(pic::kCommandPort, pic::kEoi);
        touch.interruptFlag = true;
        delivered = true;
    }
    return delivered;
}

unsigned QuietStreak() {
    return static_cast<unsigned>(std::min<uint64_t>(Touches() - touch.lastWorkTouch, UINT32_MAX));
}

void TickAtNextTouch() {
    state.lastTickUs = UINT64_MAX;
    touch.nextTickTouch = Touches() + 1;
    detail::ServiceAt(Touches() + 1);
}

uint64_t NextDue() {
    uint64_t due = UINT64_MAX;
    for (Device* d : state.devices) due = std::min(due, d->NextDueUs());
    return due;
}

// A break (Ctrl-C, or SIGTERM or SIGHUP from outside) is the program's to act on at its next key
// read or console write. One stuck where it does neither, a send that the host's XOFF holds,
// still ends, as a break ends a DOS program, once the break has waited this long.
constexpr uint64_t kBreakGraceUs = 500'000;

void EndAnOverdueBreak(uint64_t now) {
    if (!BreakPending()) {
        state.breakSeenUs = UINT64_MAX;
        return;
    }
    if (state.breakSeenUs == UINT64_MAX) state.breakSeenUs = now;
    if (now - state.breakSeenUs < kBreakGraceUs) return;
    state.breakSeenUs = UINT64_MAX;
    ClearBreak();
    Terminate(255);
}

// Waits off the CPU for at most `maxUs`, or until a device is due, whichever is sooner.
void WaitIdle(uint64_t maxUs) {
    clock::Refresh();
    const uint64_t now = clock::NowUs();
    EndAnOverdueBreak(now);
    for (Device* d : state.devices) d->BeforeWait(now);
    const uint64_t due = NextDue();
    uint64_t waitUs = maxUs;
    if (due != UINT64_MAX) waitUs = due > now ? std::min(waitUs, due - now) : 0;
    if (clock::IsVirtual()) {
        clock::AdvanceBy(std::max<uint64_t>(waitUs, 1));
        return;
    }
    // A device due already (a paced line's next byte) needs no trip through the host's wait,
    // only a tick, even within the same microsecond.
    if (waitUs == 0) {
        TickAtNextTouch();
        return;
    }
    const int timeoutMs = static_cast<int>((waitUs + 999) / 1000);
    if (state.idleWaiter) {
        state.idleWaiter(timeoutMs);
    } else if (waitUs > 0) {
        timespec ts{static_cast<time_t>(waitUs / 1000000), static_cast<long>((waitUs % 1000000) * 1000)};
        nanosleep(&ts, nullptr);
    }
    ++state.idleWaits;
    clock::Refresh();
    TickAtNextTouch();
}

}  // namespace

void cli() {
    Service();
    touch.interruptFlag = false;
}

void sti() {
    touch.interruptFlag = true;
    detail::InterruptMayBeWanted();
    Service();
}

bool InterruptFlag() { return touch.interruptFlag; }

IsrEntry GetIntVec(uint8_t vector) { return state.vectors[vector]; }
void SetIntVec(uint8_t vector, IsrEntry entry) { state.vectors[vector] = entry; }

void detail::ServiceNow() {
    // Touches made on the way (an interrupt handler's port accesses) are each serviced too.
    ServiceAt(Touches() + 1);
    if (Touches() >= touch.nextTickTouch) {
        touch.nextTickTouch = Touches() + state.touchesPerTick;
        if (TickDevices()) NoteWork();
    }
    if (touch.interruptFlag && pic::AnyUnmaskedRequest() && DeliverInterrupts()) NoteWork();
    // A request still waiting (behind one in service) is looked at again at the next touch; the
    // PIC and sti bring this forward whenever one may come.
    ServiceAt(touch.interruptFlag && pic::AnyUnmaskedRequest() ? Touches() + 1 : touch.nextTickTouch);
}

void detail::StartLoop() {
    touch.loopStarted = true;
    if (state.loopStartHook) state.loopStartHook();
}

SoftwareInterrupt HookInterrupt(uint8_t n, SoftwareInterrupt handler) {
    SoftwareInterrupt previous = std::move(state.softwareInterrupts[n]);
    state.softwareInterrupts[n] = std::move(handler);
    auto* plain = state.softwareInterrupts[n].target<void (*)(Regs&)>();
    touch.plainInterrupts[n] = plain && *plain ? *plain : kCallInstalled[n];
    return previous;
}

void AttachDevice(Device* device) {
    if (std::find(state.devices.begin(), state.devices.end(), device) == state.devices.end())
        state.devices.push_back(device);
}

void DetachDevice(Device* device) {
    state.devices.erase(std::remove(state.devices.begin(), state.devices.end(), device), state.devices.end());
}

void DetachAllDevices() { state.devices.clear(); }

bool InputWanted(const SerialLine& line) {
    for (const Device* d : state.devices)
        if (d->WantsInput(line)) return true;
    return false;
}

void IdlePoint() {
    Service();
    if (QuietStreak() < kIdleStreak) return;
    WaitIdle(kMaxIdleWaitUs);
    Service();
}

void LoopIdlePoint() {
    if (keyboard::BufferEmpty()) return IdlePoint();
    Service();
}

void SetLoopStartHook(std::function<void()> hook) { state.loopStartHook = std::move(hook); }

void WaitUntil(uint64_t untilUs) {
    for (;;) {
        Service();
        const uint64_t now = clock::NowUs();
        if (now >= untilUs) {
            // A program that has just waited is not spinning: the polls between its pauses
            // (a link status between 10 ms delays) must not add idle waits of their own.
            NoteWork();
            return;
        }
        WaitIdle(std::min(untilUs - now, kMaxIdleWaitUs));
    }
}

uint64_t IdleWaits() { return state.idleWaits; }

void SetIdleWaiter(IdleWaiter waiter) { state.idleWaiter = std::move(waiter); }

void ResetCpu() {
    touch = {};
    state = {};
    NoteWork();
    state.touchesPerTick = clock::IsVirtual() ? 1 : kTouchesPerTick;
    TickAtNextTouch();
}

}  // namespace pc
