#include "tests/term/script.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/mouse.h"
#include "pc/program.h"
#include "pc/video.h"
#include "screen/console.h"
#include "screen/mouse.h"
#include "serial/fossil/fossil_link.h"
#include "serial/uart/uart_link.h"
#include "term/term.h"

namespace termtest {
namespace {

enum class Kind { Host, Key, Mouse, Break };

// A host byte travels in a, a key in a (character) and b (scan code); x, y and buttons matter to
// mouse events only.
struct Event {
    uint64_t atUs;
    Kind kind;
    uint8_t a = 0, b = 0;
    int x = 0, y = 0;
    uint16_t buttons = 0;
};

std::vector<std::string> calls;
std::vector<uint8_t> sent;
std::deque<Event> pending;  // by time
// Host bytes whose time has come but which the terminal has not read yet.
std::deque<uint8_t> arrived;
std::vector<Taken> taken;

// upper_bound finds the first event later than this one, so events with equal times keep the order
// they were added in. HostBytes relies on this, since the bytes of one string share one time.
void Add(Event e) {
    auto it =
        std::upper_bound(pending.begin(), pending.end(), e.atUs, [](uint64_t t, const Event& x) { return t < x.atUs; });
    pending.insert(it, e);
}

struct ScriptDevice : pc::Device {
    bool Tick(uint64_t nowUs) override {
        bool acted = false;
        while (!pending.empty() && pending.front().atUs <= nowUs) {
            // Copied because pop_front destroys the element, and popped before acting so that the
            // event is already gone if the action does not return here.
            const Event e = pending.front();
            pending.pop_front();
            acted = true;
            switch (e.kind) {
            case Kind::Host: arrived.push_back(e.a); break;
            case Kind::Key: pc::keyboard::PushKey(e.a, e.b); break;
            case Kind::Mouse:
                pc::mouse::SetPosition(e.x, e.y);
                pc::mouse::SetButtons(e.buttons);
                break;
            case Kind::Break: pc::RaiseBreak(); break;
            }
        }
        return acted;
    }
    // An empty queue gives the largest time, which stands for nothing due.
    uint64_t NextDueUs() const override { return pending.empty() ? UINT64_MAX : pending.front().atUs; }
};

ScriptDevice device;
Script script;

std::string Hex(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

// As the UART's ring test: a touch of the PC, never an idle wait.
bool Waiting() {
    pc::Service();
    return !arrived.empty();
}

// The caller must have seen a byte waiting, because front() on an empty deque is undefined.
uint8_t Take() {
    const uint8_t b = arrived.front();
    arrived.pop_front();
    std::string screen;
    // With KeepScreens off no record is made at all, so TakenBytes stays empty and the byte times
    // are lost too.
    if (!KeepScreens) return b;
    // 80 by 25 cells of two bytes, character and attribute, make the 4,000.
    if (const uint8_t* m = pc::video::Memory(term::ScreenSegment))
        screen.assign(reinterpret_cast<const char*>(m), 4000);
    taken.push_back({b, pc::clock::NowUs() / 1000, std::move(screen), screen::console::CursorColumn(),
                     screen::console::CursorRow()});
    return b;
}

}  // namespace

bool OpenSucceeds = true;
bool KeepScreens = true;

std::vector<std::string>& Calls() { return calls; }
std::vector<uint8_t>& Sent() { return sent; }
std::vector<Taken>& TakenBytes() { return taken; }
std::string SentText() { return std::string(sent.begin(), sent.end()); }
// Counts the bytes that have arrived and those still scheduled for later; the comparison adds 1
// for a Host event and 0 for another kind.
size_t HostBytesLeft() {
    size_t n = arrived.size();
    for (const Event& e : pending) n += e.kind == Kind::Host;
    return n;
}

void Script::HostBytes(uint64_t atMs, const std::string& bytes) {
    for (char c : bytes) Add({atMs * 1000, Kind::Host, static_cast<uint8_t>(c)});
}
void Script::Key(uint64_t atMs, uint8_t character, uint8_t scanCode) {
    Add({atMs * 1000, Kind::Key, character, scanCode});
}
// A cell is 8 by 8 mouse units, and the 3 and 5 put the pointer inside it instead of on its edge.
// Column 10, row 2 gives x = 9 * 8 + 3 = 75 and y = 8 + 5 = 13.
void Script::Mouse(uint64_t atMs, int column, int row, uint16_t buttons) {
    Event e{atMs * 1000, Kind::Mouse};
    e.x = (column - 1) * 8 + 3;
    e.y = (row - 1) * 8 + 5;
    e.buttons = buttons;
    Add(e);
}
void Script::Break(uint64_t atMs) { Add({atMs * 1000, Kind::Break}); }

Script& StartScript() {
    calls.clear();
    sent.clear();
    pending.clear();
    arrived.clear();
    taken.clear();
    // Both switches go back to true here, so a test that wants one off has to set it after this
    // call.
    OpenSucceeds = true;
    KeepScreens = true;
    pc::AttachDevice(&device);
    // Mouse calls join the link calls in one list, so tests can check the order between the two.
    pc::mouse::SetCallLog([](uint16_t function) { calls.push_back("mouse " + Hex(function)); });
    return script;
}

void StartCoreWithBoard(uint32_t boardBytes) {
    pc::Config config;
    config.virtualClock = true;
    pc::PowerOn(config);
    StartScript();
    KeepScreens = false;
    screen::console::StartConsole();
    screen::mouse::StartMouse();
    term::ScreenSegment = pc::video::kColourSegment;
    term::FileSize = static_cast<int32_t>(boardBytes);
    // The division drops a partial last page, which still counts in FileSize.
    term::PageCount = static_cast<uint16_t>(boardBytes / term::kPageBytes);
    // Nothing here fills the block; page contents are up to the caller.
    term::BoardBlock = static_cast<uint8_t*>(pc::memory::GetMem(boardBytes));
    term::BoardInMemory = true;
}

}  // namespace termtest

// The stand-in link, in both back-ends' shapes; each test program uses the one its core calls.
namespace serial::uart {
bool PortOpen = false;
// Entry 0 is a filler, so COM ports 1 to 4 index both tables directly.
uint16_t PortBase[5] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
uint8_t PortIrq[5] = {0, 4, 3, 4, 3};
bool HardwareFlow = true;

void StartLink() {
    PortOpen = false;
    HardwareFlow = true;
    // The table outlives a run, so a line changed by an IRQ option has to be put back before the
    // next one.
    PortIrq[1] = 4, PortIrq[2] = 3, PortIrq[3] = 4, PortIrq[4] = 3;
    termtest::calls.push_back("StartLink");
}
bool OpenPort(uint16_t port, uint16_t rate) {
    // Logged before the outcome is decided, so a failed attempt shows too, with the line in force
    // at that moment.
    termtest::calls.push_back("OpenPort(" + std::to_string(port) + "," + std::to_string(rate) + ") irq " +
                              std::to_string(PortIrq[port]));
    PortOpen = termtest::OpenSucceeds;
    return PortOpen;
}
void ClosePort() { termtest::calls.push_back("ClosePort"); }
bool ByteWaiting() { return termtest::Waiting(); }
uint8_t ReadByte() { return termtest::Take(); }
void SendByte(uint8_t b) { termtest::sent.push_back(b); }
void SetHardwareFlow(bool on) {
    HardwareFlow = on;
    termtest::calls.push_back(std::string("SetHardwareFlow(") + (on ? "on" : "off") + ")");
}
}  // namespace serial::uart

namespace serial::fossil {
// Ports are logged as passed, and a FOSSIL counts from 0, so COM2 appears as 1.
bool OpenPort(uint16_t port) {
    termtest::calls.push_back("OpenPort(" + std::to_string(port) + ")");
    return termtest::OpenSucceeds;
}
void SetBaudRate(uint16_t port, uint32_t rate) {
    termtest::calls.push_back("SetBaudRate(" + std::to_string(port) + "," + std::to_string(rate) + ")");
}
void SetHardwareFlow(uint16_t port, bool on) {
    termtest::calls.push_back("SetHardwareFlow(" + std::to_string(port) + "," + (on ? "on" : "off") + ")");
}
// The port is ignored, since one queue of arrived bytes serves both back-ends.
bool ByteWaiting(uint16_t) { return termtest::Waiting(); }
uint8_t ReadByte(uint16_t) { return termtest::Take(); }
void SendByte(uint16_t, uint8_t b) { termtest::sent.push_back(b); }
void ClosePort(uint16_t port) { termtest::calls.push_back("ClosePort(" + std::to_string(port) + ")"); }
}  // namespace serial::fossil
