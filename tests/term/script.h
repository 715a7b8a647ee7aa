// A scripted session for the terminal core: host bytes that arrive at set times on a stand-in
// link, keys and mouse states that arrive at set times, and a log of link and mouse calls in order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace termtest {

// What the stand-in link and the mouse driver were asked, in order: "OpenPort(2,2400)",
// "SetHardwareFlow(on)", "ClosePort", "mouse 0001", ...
std::vector<std::string>& Calls();
// The bytes the terminal sent to the host.
std::vector<uint8_t>& Sent();
std::string SentText();

// The stand-in link's answers.
extern bool OpenSucceeds;
// Whether each taken byte keeps a copy of the screen (on unless a benchmark turns it off).
extern bool KeepScreens;

struct Script {
    void HostBytes(uint64_t atMs, const std::string& bytes);
    void Key(uint64_t atMs, uint8_t character, uint8_t scanCode = 0);
    void Mouse(uint64_t atMs, int column, int row, uint16_t buttons);  // 1-based cell
    void Break(uint64_t atMs);
};

// Clears the log and the script, attaches the script to the PC (after pc::PowerOn).
Script& StartScript();
// The core alone on a fresh PC (virtual clock, console and mouse started, screens not kept),
// painting into B800h, with a board block of `boardBytes` bytes in the pool: for benchmarks and
// fuzz targets that drive the dispatcher without the start-up.
void StartCoreWithBoard(uint32_t boardBytes);
// When (PC clock, ms) the terminal took each host byte off the link, in order.
// With each, the screen and the console's cursor as they were just before the byte was taken.
struct Taken {
    uint8_t byte;
    uint64_t atMs;
    std::string screen;  // 4,000 bytes at ScreenSegment; empty where no memory answers
    int column, row;
};
std::vector<Taken>& TakenBytes();
// Host bytes the stand-in link still holds.
size_t HostBytesLeft();

}  // namespace termtest
