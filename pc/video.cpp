// Placeholder until the video adapter lands.
#include "pc/video.h"

namespace pc::video {
void PowerOn(bool) {}
uint8_t* Memory(uint16_t) { return nullptr; }
void AddBuffer(uint16_t, size_t) {}
uint16_t ShownSegment() { return kColourSegment; }
void SetShownSegment(uint16_t) {}
uint8_t Mode() { return 3; }
int CursorColumn0() { return 0; }
int CursorRow0() { return 0; }
bool CursorVisible() { return true; }
}  // namespace pc::video
