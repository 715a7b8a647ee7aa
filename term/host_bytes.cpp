// The host byte dispatcher: plain bytes to the renderer, the game's own control sequences acted on.
#include <cstring>
#include <string>

#include "pc/program.h"
#include "pc/video.h"
#include "screen/ansi.h"
#include "pc/ansi_mode.h"
#include "screen/board_ansi.h"
#include "screen/console.h"
#include "screen/mouse.h"
#include "term/link.h"
#include "term/term.h"

namespace term {
namespace {

namespace console = screen::console;
using screen::mouse::MousePresent;

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kRefused = 0x0F;  // the game's "no longer supported", not the ASCII NAK
constexpr uint8_t kBell = 0x07;
constexpr unsigned kWaitBudgetMs = 30000;
constexpr unsigned kWaitStepMs = 10;

// A byte to draw, through the renderer of the mode the user chose. The board mode's answers to
// the host's queries leave at once through the program's own link.
void Render(uint8_t b) {
    if (pc::ActiveAnsiMode != pc::AnsiMode::Board) [[likely]]
        return screen::ansi::RenderByte(b);
    screen::board::RenderByte(b);
    if (screen::board::PendingAnswer().empty()) [[likely]]
        return;
    for (const char c : screen::board::PendingAnswer()) link::SendByte(static_cast<uint8_t>(c));
    screen::board::ClearAnswer();
}

// Answers the host's identity request with ACK and 'C', then reports the verdict. If the host
// stays silent, WaitHostByte returns 0, which lands in the last branch and is shown as value 0.
void Identify() {
    console::ConsoleWriteLine("\r\n");
    link::SendByte(kAck);
    link::SendByte('C');
    const uint8_t reply = WaitHostByte();
    if (reply == kRefused) {
        console::ConsoleWriteLine("This version is no longer supported!\x07\x07\x07");
        console::WaitMs(1000);
    } else if (reply == kAck) {
        console::ConsoleWriteLine("RiloComm uplink established\x07");
        console::WaitMs(1000);
    } else {
        console::ConsoleWriteLine("Unknown reply from Zandervale");
        console::ConsoleWriteLine("Expected NAK or ACK response");
        console::ConsoleWriteLine("Received character with ASCII value " + std::to_string(reply));
        console::WaitMs(5000);
    }
}

void ShowPage() {
    const int page = PageOfByte(WaitHostByte());
    // A timed-out wait gives byte 0 and so page -1, which is dropped here. PageCount counts whole
    // pages only, so a page that passes lies entirely inside the board.
    if (page < 0 || page >= PageCount) return;
    uint8_t* screen = pc::video::Memory(ScreenSegment);
    const uint32_t offset = static_cast<uint32_t>(page) * kPageBytes;
    if (BoardInMemory) {
        if (screen) std::memcpy(screen, BoardBlock + offset, kPageBytes);
        return;
    }
    // Read straight into the text buffer; where no memory answers, the bytes go nowhere.
    static uint8_t nowhere[kPageBytes];
    uint8_t* target = screen ? screen : nowhere;
    if (int err = pc::dos::Seek(BoardFile, offset)) pc::RunError(err, BoardName);
    uint32_t got = 0;
    if (int err = pc::dos::Read(BoardFile, target, kPageBytes, got)) pc::RunError(err, BoardName);
    // A short read reports no DOS error of its own, so the count is checked separately.
    if (got != kPageBytes) pc::RunError(pc::runerror::kDiskReadError, BoardName);
}

}  // namespace

// Digits map to 0-9, and '.', '-' and '+', which sort below '0', need their own cases. Bytes above
// '9' go on counting, so ':' is also 10; the caller must check the result against PageCount.
int PageOfByte(uint8_t b) {
    switch (b) {
    case '.': return 10;
    case '-': return 11;
    case '+': return 13;
    default: return b >= '0' ? b - '0' : -1;
    }
}

uint8_t WaitHostByte() {
    // The budget allows 30000 / 10 = 3000 polls. It must stay a multiple of the step: the count is
    // unsigned and the loop ends only on exactly 0.
    unsigned budget = kWaitBudgetMs;
    do {
        if (link::ByteWaiting()) return link::ReadByte();
        console::WaitMs(kWaitStepMs);
        budget -= kWaitStepMs;
    } while (budget != 0);
    console::ConsoleWrite(kBell);
    return 0;
}

void HandleHostByte() {
    if (MousePresent) screen::mouse::MouseHide();
    const uint8_t b = link::ReadByte();
    if (b != kEsc) {
        Render(b);
    } else {
        const uint8_t x = WaitHostByte();
        switch (x) {
        case 0xFF: Identify(); break;
        case 'M': ShowPage(); break;
        case 'Q':
            if (AutoQuit) QuitRequested = true;
            break;
        case 0x00: Render(kEsc); break;
        default:
            Render(kEsc);
            Render(x);
            break;
        }
    }
    if (MousePresent) screen::mouse::MouseShow();
}

}  // namespace term
