// Placeholder until the speaker lands.
#include "pc/speaker.h"

namespace pc::speaker {
void PowerOn() {}
bool Sounding() { return false; }
uint32_t FrequencyHz() { return 0; }
}  // namespace pc::speaker
