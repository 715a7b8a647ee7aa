// The whole of RiloCommF in-process, on the real clock, drawing a stream that a host sends at once
// through the FOSSIL driver: the PC's cost per host byte without the user's terminal.
//   terminal_path_bench MEGABYTES [ANSI FILE...]   (files of the stream; coloured text of our own without)
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "pc/dos_env.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "term/term.h"

namespace {

// A far end that has the whole stream ready at once, then the game's quit.
struct StreamLine final : pc::SerialLine {
    std::string bytes;
    size_t at = 0;
    bool Poll() override { return false; }
    std::optional<uint8_t> TakeByte() override {
        if (at >= bytes.size()) return std::nullopt;
        return static_cast<uint8_t>(bytes[at++]);
    }
    bool ByteAvailable() const override { return at < bytes.size(); }
    size_t TakeBytes(uint8_t* to, size_t most) override {  // as a line over a descriptor does
        const size_t n = std::min(most, bytes.size() - at);
        std::copy_n(bytes.data() + at, n, to);
        at += n;
        return n;
    }
    void SendByte(uint8_t) override {}
    bool Dcd() const override { return true; }
    std::string Describe() const override { return "stream"; }
};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? atof(argv[1]) : 5;
    std::string one;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        one.append(std::istreambuf_iterator<char>(in), {});
    }
    char line[96];
    for (int i = 0; i < 2000; ++i) {
        snprintf(line, sizeof line, "\x1b[1;3%dm%05d \x1b[0;4%dm Zandervale streets and deeds \x1b[0m\r\n", i % 8, i,
                 i % 8);
        one += line;
    }
    StreamLine host;
    while (host.bytes.size() < megabytes * 1024 * 1024) host.bytes += one;
    const size_t streamBytes = host.bytes.size();
    host.bytes += "\x1bQ";

    char dir[] = "/tmp/rilo-path.XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    std::ofstream(std::string(dir) + "/BOARD.CLR", std::ios::binary) << std::string(16000, '\x07');

    pc::PowerOn({.serial = pc::SerialHardware::Fossil, .com = {&host, nullptr, nullptr, nullptr}});
    pc::dos::SetCommandLine({"RiloCommF", "1", "57600"});
    pc::dos::SetEnvironment({});
    pc::SetStdOutSink(nullptr);  // as the full view has it: the screen is video memory
    const double cpu0 = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    try {
        term::Main();
    } catch (const pc::ProgramExit&) {}
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpu0;
    pc::PowerOn(pc::Config{});
    unlink((std::string(dir) + "/BOARD.CLR").c_str());
    rmdir(dir);
    printf(
        "RiloCommF in-process, FOSSIL path and renderer: %.1f MB/s (%.1f MB in %.3f s, %.3f s CPU, %.1f ns a byte)\n",
        streamBytes / seconds / 1e6, streamBytes / 1e6, seconds, cpu, seconds * 1e9 / streamBytes);
    return 0;
}
