// Software interrupts chain like resident drivers; the virtual clock moves only when the PC waits.
#include <gtest/gtest.h>

#include <string>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/pic.h"
#include "pc/ports.h"
#include "tests/support/scripted_line.h"

namespace {

TEST(Cpu, HookedInterruptCanChainToThePreviousHandler) {
    pc::PowerOn({.virtualClock = true});
    pc::HookInterrupt(0x21, [](pc::Regs& r) { r.SetAL(0xFF); });
    auto previous = std::make_shared<pc::SoftwareInterrupt>();
    *previous = pc::HookInterrupt(0x21, [previous](pc::Regs& r) {
        if (r.ax == 0x2B01 && r.cx == 0x4445)
            r.SetAL(0x01);
        else
            (*previous)(r);
    });
    pc::Regs r;
    r.ax = 0x2B01;
    r.cx = 0x4445;
    pc::Intr(0x21, r);
    EXPECT_EQ(r.AL(), 0x01);
    r = {};
    r.ax = 0x2B01;
    pc::Intr(0x21, r);
    EXPECT_EQ(r.AL(), 0xFF);
}

TEST(Cpu, WaitUntilAdvancesTheVirtualClockExactly) {
    pc::PowerOn({.virtualClock = true});
    pc::WaitUntil(30'000'000);
    EXPECT_EQ(pc::clock::NowUs(), 30'000'000u);
}

// The host's idle wait watches one run's lines: the next run's PC must not call it once they are gone.
TEST(Cpu, PowerOnForgetsTheIdleWaiter) {
    pc::PowerOn({});
    int waits = 0;
    pc::SetIdleWaiter([&](int) { ++waits; });
    pc::WaitUntil(pc::clock::NowUs() + 2'000);
    EXPECT_GT(waits, 0);  // the wait went through it
    waits = 0;
    pc::PowerOn({});
    pc::WaitUntil(pc::clock::NowUs() + 2'000);
    EXPECT_EQ(waits, 0);
    pc::PowerOn({.virtualClock = true});
}

pc::Regs Call(uint8_t interrupt, uint16_t ax, uint16_t dx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.dx = dx;
    pc::Intr(interrupt, r);
    return r;
}

// The main loop begins at its first look for work, whichever it is; reads and set-up calls are not one.
TEST(Cpu, LoopStartHookRunsOnceAtTheFirstPollingTouch) {
    struct Case {
        const char* name;
        uint8_t interrupt;
        uint16_t ax;
    } cases[] = {{"key test", 0x16, 0x0100}, {"mouse read", 0x33, 0x0003}, {"FOSSIL status", 0x14, 0x0300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rilo_test::ScriptedLine line;
        pc::PowerOn({.mouse = true, .serial = pc::SerialHardware::Fossil, .com = {&line}, .virtualClock = true});
        int calls = 0;
        pc::SetLoopStartHook([&] { ++calls; });
        Call(0x14, 0x0400);  // FOSSIL initialise
        Call(0x33, 0x0000);  // mouse reset
        pc::keyboard::PushKey('a', 0x1E);
        Call(0x16, 0x0000);  // a key read
        line.Push("x");
        Call(0x14, 0x0200);  // a receive
        EXPECT_EQ(calls, 0);
        Call(c.interrupt, c.ax);
        EXPECT_EQ(calls, 1);
        Call(0x16, 0x0100);
        Call(0x33, 0x0003);
        Call(0x14, 0x0300);
        EXPECT_EQ(calls, 1);
        pc::PowerOn({.virtualClock = true});
        Call(c.interrupt, c.ax);
        EXPECT_EQ(calls, 1);  // power-on forgets the hook
    }
}

}  // namespace

// A device gets a last look before every wait off the CPU, after whatever the program did, and
// only then: the presenter relies on it to see a burst's last screen without a wake-up of its own.
TEST(Cpu, DevicesLookBeforeEveryWaitAndOnlyThen) {
    struct Watcher : pc::Device {
        bool Tick(uint64_t) override { return false; }
        void BeforeWait(uint64_t nowUs) override {
            ++looks;
            lastUs = nowUs;
            workSeen = pc::LastWorkTouch();
        }
        int looks = 0;
        uint64_t lastUs = 0, workSeen = 0;
    } watcher;
    pc::PowerOn({.virtualClock = true});
    pc::AttachDevice(&watcher);
    for (int i = 0; i < 10; ++i) pc::NoteWork(), pc::Service();
    EXPECT_EQ(watcher.looks, 0) << "the program is busy: no wait, no look";
    const uint64_t work = pc::LastWorkTouch();
    pc::WaitUntil(5'000);
    EXPECT_GE(watcher.looks, 1);
    EXPECT_EQ(watcher.workSeen, work) << "the look comes after the program's work";
    EXPECT_LT(watcher.lastUs, 5'000u);
    pc::DetachDevice(&watcher);
}

// The devices move on while an interrupt handler runs, at every touch it makes, as a PC's
// hardware does: a handler that polls a device sees it change.
namespace isr_touches {
struct Counter : pc::Device {
    bool Tick(uint64_t) override { return ++ticks, false; }
    int ticks = 0;
} counter;
int ticksInHandler = -1;
void Handler() {
    const int before = counter.ticks;
    for (int i = 0; i < 5; ++i) pc::Service();
    ticksInHandler = counter.ticks - before;
    pc::outb(pc::pic::kCommandPort, pc::pic::kEoi);
}
}  // namespace isr_touches

TEST(Cpu, DevicesMoveOnAtEveryTouchAnInterruptHandlerMakes) {
    using namespace isr_touches;
    pc::PowerOn({.virtualClock = true});
    counter = {};
    ticksInHandler = -1;
    pc::SetIntVec(pc::pic::kBaseVector + 3, Handler);
    pc::outb(pc::pic::kDataPort, pc::inb(pc::pic::kDataPort) & ~0x08);
    pc::AttachDevice(&counter);
    pc::pic::SetLine(3, 0, true);
    pc::Service();
    EXPECT_EQ(ticksInHandler, 5);
    pc::DetachDevice(&counter);
}

// Keys waiting in the BIOS buffer are work: a loop that polls its link and the keyboard takes a
// paste's keys one after another without ever waiting, whichever poll comes first.
TEST(Cpu, APollingLoopNeverWaitsWhileKeysWaitInTheBuffer) {
    struct Case {
        const char* name;
        pc::SerialHardware serial;
    } cases[] = {{"UART: line status, then key test", pc::SerialHardware::Uart},
                 {"FOSSIL: status, then key test", pc::SerialHardware::Fossil}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rilo_test::ScriptedLine line;
        pc::PowerOn({.serial = c.serial, .com = {&line}, .virtualClock = true});
        if (c.serial == pc::SerialHardware::Fossil) Call(0x14, 0x0400);
        // The program has been idle a while, as before a paste lands.
        for (int i = 0; i < 200; ++i) Call(0x16, 0x0100);
        const uint64_t before = pc::clock::NowUs();
        for (int i = 0; i < 12; ++i) ASSERT_TRUE(pc::keyboard::PushKey(static_cast<uint8_t>('a' + i), 0x1E));
        std::string taken;
        while (taken.size() < 12) {
            for (int poll = 0; poll < 40; ++poll) {  // a loop's status reads between its keys
                if (c.serial == pc::SerialHardware::Fossil)
                    Call(0x14, 0x0300);
                else
                    (void)pc::inb(0x3FD);
            }
            if (Call(0x16, 0x0100).flags & pc::keyboard::bios::kZeroFlag) continue;
            taken += static_cast<char>(Call(0x16, 0x0000).AL());
        }
        EXPECT_EQ(taken, "abcdefghijkl");
        EXPECT_EQ(pc::clock::NowUs() - before, 0u) << "the PC waited with keys in the buffer";
    }
}

// A program held in a send (its far end's XOFF) with keys typed meanwhile waits off the CPU:
// the keys are work only where its loop looks for them.
TEST(Cpu, AProgramHeldInASendWaitsWithKeysInTheBuffer) {
    rilo_test::ScriptedLine line;
    line.SetCts(false);
    pc::PowerOn({.com = {&line}, .virtualClock = true});
    ASSERT_TRUE(pc::keyboard::PushKey('a', 0x1E));
    const uint64_t before = pc::clock::NowUs();
    for (int i = 0; i < 20'000; ++i) (void)pc::inb(0x3FE);  // waiting for CTS
    EXPECT_GT(pc::clock::NowUs() - before, 100'000u) << "the PC spun with a key in the buffer";
}
