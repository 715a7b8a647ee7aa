// The presenter alone on a PC of its own, for the end-to-end tests in tmux: a known screen in
// video memory, and every key the PC's BIOS hands out written back onto the screen.
//   present_probe            q ends it ("probe ended" is then written in line mode); r puts the
//                            cursor on row 25, R back on row 11; b rings five bells in 50 ms
// RILO_VIDEO=mono fits a monochrome adapter, the screen in its buffer.
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/os/wait.h"
#include "host/run/session.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/regs.h"
#include "pc/video.h"

namespace {

void Put(int column0, int row0, const std::string& text, uint8_t attribute) {
    uint8_t* screen = pc::video::Memory(pc::video::AdapterSegment());
    for (size_t i = 0; i < text.size(); ++i) {
        screen[(row0 * 80 + column0 + static_cast<int>(i)) * 2] = static_cast<uint8_t>(text[i]);
        screen[(row0 * 80 + column0 + static_cast<int>(i)) * 2 + 1] = attribute;
    }
}

void MoveCursor(int column0, int row0) {
    pc::Regs r;
    r.SetAH(0x02);
    r.SetBH(0);
    r.SetDH(static_cast<uint8_t>(row0));
    r.SetDL(static_cast<uint8_t>(column0));
    pc::Intr(0x10, r);
}

bool KeyWaiting() {
    pc::Regs r;
    r.SetAH(0x01);
    pc::Intr(0x16, r);
    return !(r.flags & 0x40);  // ZF set: the buffer is empty
}

pc::Regs ReadKey() {
    pc::Regs r;
    r.SetAH(0x00);
    pc::Intr(0x16, r);
    return r;
}

void Bell() {
    pc::Regs r;
    r.SetAH(0x0E);
    r.SetAL(7);
    pc::Intr(0x10, r);
}

}  // namespace

int main(int argc, char** argv) {
    pc::Config config;
    const char* video = std::getenv("RILO_VIDEO");
    config.monochrome = video && std::strcmp(video, "mono") == 0;
    pc::PowerOn(config);
    pc::SetStdOutSink([](std::string_view t) { std::fwrite(t.data(), 1, t.size(), stdout), std::fflush(stdout); });
    pc::SetIdleWaiter([](int timeoutMs) { host::PollWithWatched({}, timeoutMs); });
    pc::StdOutWrite("probe in line mode\n");
    host::Session session({}, "", 0, [](std::string_view t) { std::fwrite(t.data(), 1, t.size(), stdout); });
    session.Arm(argc > 0 ? argv[0] : "");
    if (argc > 1) pc::NoteComOpened(std::atoi(argv[1]) - 1);  // the port the probe plays at opening

    // Row 0: the sixteen foregrounds on black; row 1: the eight backgrounds; row 2: blink.
    for (int c = 0; c < 16; ++c) Put(c * 5, 0, "FG" + std::to_string(c) + (c < 10 ? " " : ""), static_cast<uint8_t>(c));
    for (int c = 0; c < 8; ++c) Put(c * 5, 1, "BG" + std::to_string(c) + " ", static_cast<uint8_t>(c << 4 | 15));
    Put(0, 2, "BLINK", 0x8E);
    Put(10, 2, "REVERSE", 0x70);
    Put(0, 3, "Box \xC9\xCD\xBB \xB0\xB1\xB2\xDB \x01\x03", 0x07);  // CP437 glyphs
    Put(0, 24, "last row", 0x07);
    MoveCursor(5, 10);

    std::string log;
    for (;;) {
        if (!KeyWaiting()) {  // the first key test starts the full-screen view
            pc::IdlePoint();
            continue;
        }
        const pc::Regs key = ReadKey();
        const int character = key.AL(), scanCode = key.AH();
        if (character == 'q') break;
        if (character == 'r' || character == 'R') {
            MoveCursor(5, character == 'r' ? 24 : 10);
            continue;
        }
        if (character == 'b') {
            for (int i = 0; i < 5; ++i) {  // 10 ms apart: the terminal should ring once for them
                Bell();
                pc::WaitUntil(pc::clock::NowUs() + 10'000);
            }
            continue;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%02X/%02X ", character, scanCode);
        log += text;
        if (log.size() > 78) log.erase(0, log.size() - 78);
        Put(0, 5, log, 0x07);
    }
    session.ReleaseView();
    pc::StdOutWrite("probe ended\n");
    return 0;
}
