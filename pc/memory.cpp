// Placeholder until the memory pool lands.
#include "pc/memory.h"

namespace pc::memory {
void PowerOn() {}
uint32_t MaxAvail() { return 0; }
void* GetMem(uint32_t) { return nullptr; }
void FreeMem(void*, uint32_t) {}
}  // namespace pc::memory
