// The speaker: timer channel 2 (ports 42h, 43h) gated through port 61h.
#pragma once
#include <cstdint>

namespace pc::speaker {

constexpr uint32_t kTimerHz = 1193182;  // the 8253's input clock
constexpr uint16_t kCounter2Port = 0x42;
constexpr uint16_t kControlPort = 0x43;
constexpr uint16_t kPortB = 0x61;
constexpr uint8_t kPortBTimer2Gate = 0x01;  // GATE2: counter 2 runs
constexpr uint8_t kPortBSpeakerData = 0x02;  // counter 2's output reaches the speaker

void PowerOn();
bool Sounding();
uint32_t FrequencyHz();  // of the tone programmed into channel 2

// The BIOS's short beep (a full keyboard buffer, the bell): counted, for the host to ring.
void Beep();
unsigned BeepCount();
// Every bell the PC gave: the BIOS's beeps and each tone the speaker began (a program's own
// bell, as a tone of its own for a few milliseconds). The user's terminal rings for them.
unsigned BellCount();

}  // namespace pc::speaker
