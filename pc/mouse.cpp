// Placeholder until the mouse driver lands.
#include "pc/mouse.h"

namespace pc::mouse {
void PowerOn(bool) {}
void SetPosition(int, int) {}
void SetButtons(uint16_t) {}
bool PointerShown() { return false; }
int PointerColumn0() { return 0; }
int PointerRow0() { return 0; }
}  // namespace pc::mouse
