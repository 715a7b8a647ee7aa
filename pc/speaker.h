// The speaker: timer channel 2 (ports 42h, 43h) gated through port 61h.
#pragma once
#include <cstdint>

namespace pc::speaker {

void PowerOn();
bool Sounding();
uint32_t FrequencyHz();  // of the tone programmed into channel 2

}  // namespace pc::speaker
