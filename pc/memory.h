// The program's dynamic memory: one pool of 65,536 bytes (the heap limit the terminal is linked with).
#pragma once
#include <cstdint>

namespace pc::memory {

constexpr uint32_t kPoolBytes = 65536;
// Blocks are handed out in whole units of this size, as the DOS run time's heap does.
constexpr uint32_t kGranule = 8;

void PowerOn();
uint32_t MaxAvail();  // the largest free block
void* GetMem(uint32_t bytes);  // null when no free block is large enough (and for 0 bytes)
void FreeMem(void* block, uint32_t bytes);

}  // namespace pc::memory
