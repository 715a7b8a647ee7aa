// Feeds one mixed ANSI stream of several MB through RenderByte into video memory (the classic
// renderer's, or with `board` the board mode's), and through libvterm into its screen, and prints
// both rates in MB/s and their ratio. One renderer a run, as a terminal runs one at a time.
//   ansi_bench [MEGABYTES] [ROUNDS] [board]
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "pc/machine.h"
#include "pc/program.h"
#include "pc/video.h"
#include "screen/ansi.h"
#include "screen/board_ansi.h"
#include "screen/console.h"

namespace {

// What a BBS game sends: words and blocks in colour, cursor moves, erases, CR LF (so it scrolls), tabs, backspaces.
std::string MixedStream(size_t bytes) {
    std::mt19937 random(1989);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string s;
    s.reserve(bytes + 256);
    while (s.size() < bytes) {
        switch (pick(12)) {
        case 0: s += "\x1b[" + std::to_string(30 + pick(8)) + ";" + std::to_string(40 + pick(8)) + "m"; break;
        case 1: s += pick(2) ? "\x1b[1m" : "\x1b[0m"; break;
        case 2: s += "\x1b[" + std::to_string(1 + pick(25)) + ";" + std::to_string(1 + pick(80)) + "H"; break;
        case 3: s += "\x1b[" + std::to_string(1 + pick(5)) + "ABCD"[pick(4)]; break;
        case 4: s += "\x1b[K"; break;
        case 5: s += "\r\n"; break;
        case 6: s += pick(20) == 0 ? "\x1b[2J" : "\t"; break;
        case 7:
            for (int i = pick(30); i > 0; --i) s += static_cast<char>(0xB0 + pick(4));  // shading blocks
            break;
        case 8: s += "\x1b[s\x1b[u\b"; break;
        default:
            for (int i = 3 + pick(40); i > 0; --i) s += static_cast<char>(pick(6) == 0 ? ' ' : 'a' + pick(26));
            break;
        }
    }
    return s;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <void (*Render)(uint8_t)>
double OursMBps(const std::string& stream) {
    pc::PowerOn({.virtualClock = true});
    pc::SetStdOutSink(nullptr);
    screen::console::StartConsole();
    screen::ansi::ResetRenderer();
    screen::board::ResetRenderer();
    const auto start = std::chrono::steady_clock::now();
    for (const char c : stream) Render(static_cast<uint8_t>(c));
    const double s = Seconds(std::chrono::steady_clock::now() - start);
    // Keep the result observable.
    if (pc::video::Memory(pc::video::ShownSegment())[0] == 0xFF) std::puts("");
    return stream.size() / 1e6 / s;
}

double VtermMBps(const std::string& stream) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);  // bytes are 8-bit characters, as on the PC
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    const auto start = std::chrono::steady_clock::now();
    constexpr size_t kChunk = 4096;  // as a read loop hands it over
    for (size_t at = 0; at < stream.size(); at += kChunk)
        vterm_input_write(vt, stream.data() + at, std::min(kChunk, stream.size() - at));
    const double s = Seconds(std::chrono::steady_clock::now() - start);
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    if (cell.chars[0] == 0xFFFFFF) std::puts("");
    vterm_free(vt);
    return stream.size() / 1e6 / s;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string stream = MixedStream(megabytes * 1000 * 1000);
    const bool board = argc > 3 && std::string(argv[3]) == "board";
    double ours = 0, theirs = 0;
    for (int i = 0; i < rounds; ++i) {  // the best of a few rounds, for a quiet figure
        ours = std::max(ours, board ? OursMBps<screen::board::RenderByte>(stream)
                                    : OursMBps<screen::ansi::RenderByte>(stream));
        theirs = std::max(theirs, VtermMBps(stream));
    }
    std::printf("stream        %.1f MB of mixed ANSI text\n", stream.size() / 1e6);
    std::printf("%s %8.1f MB/s (into video memory)\n", board ? "board mode   " : "RenderByte   ", ours);
    std::printf("libvterm      %8.1f MB/s (into its screen)\n", theirs);
    std::printf("ratio         %8.2f x\n", ours / theirs);
    return 0;
}
