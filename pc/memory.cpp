#include "pc/memory.h"

#include <array>
#include <cstddef>

namespace pc::memory {
namespace {

struct FreeBlock {
    uint32_t offset;
    uint32_t size;
};

constexpr size_t kMaxFreeBlocks = kPoolBytes / kGranule / 2 + 1;
// The pool's bytes are the program's, as a PC's memory is: power-on hands them out afresh, unwiped.
alignas(16) uint8_t arena[kPoolBytes];
// The pool's whole state, reset at power-on (`state = {}`): free blocks sorted by offset and
// never adjacent (neighbours are merged on every free), the whole pool one free block.
struct State {
    std::array<FreeBlock, kMaxFreeBlocks> freeList{{{0, kPoolBytes}}};
    size_t freeCount = 1;
} state;

// Rounds up to whole granules: 1 to 8 bytes give 8, and 9 give 16.
uint32_t Rounded(uint32_t bytes) { return (bytes + kGranule - 1) / kGranule * kGranule; }

void RemoveAt(size_t i) {
    for (size_t j = i; j + 1 < state.freeCount; ++j) state.freeList[j] = state.freeList[j + 1];
    --state.freeCount;
}

void InsertAt(size_t i, FreeBlock block) {
    for (size_t j = state.freeCount; j > i; --j) state.freeList[j] = state.freeList[j - 1];
    state.freeList[i] = block;
    ++state.freeCount;
}

}  // namespace

void PowerOn() { state = {}; }

uint32_t MaxAvail() {
    uint32_t largest = 0;
    for (size_t i = 0; i < state.freeCount; ++i)
        if (state.freeList[i].size > largest) largest = state.freeList[i].size;
    return largest;
}

void* GetMem(uint32_t bytes) {
    if (bytes == 0 || bytes > kPoolBytes) return nullptr;
    const uint32_t size = Rounded(bytes);
    for (size_t i = 0; i < state.freeCount; ++i) {
        FreeBlock& block = state.freeList[i];
        if (block.size < size) continue;
        void* result = arena + block.offset;
        block.offset += size;
        block.size -= size;
        if (block.size == 0) RemoveAt(i);
        return result;
    }
    return nullptr;
}

void FreeMem(void* block, uint32_t bytes) {
    if (block == nullptr || bytes == 0) return;
    auto* p = static_cast<uint8_t*>(block);
    if (p < arena || p >= arena + kPoolBytes) return;  // not ours: nothing to give back
    const uint32_t offset = static_cast<uint32_t>(p - arena);
    const uint32_t size = Rounded(bytes);
    if (offset + size > kPoolBytes) return;
    size_t i = 0;
    while (i < state.freeCount && state.freeList[i].offset < offset) ++i;
    // A block that overlaps free memory was freed already; freeing it twice must not corrupt the list.
    if (i > 0 && state.freeList[i - 1].offset + state.freeList[i - 1].size > offset) return;
    if (i < state.freeCount && offset + size > state.freeList[i].offset) return;
    const bool joinsPrevious = i > 0 && state.freeList[i - 1].offset + state.freeList[i - 1].size == offset;
    const bool joinsNext = i < state.freeCount && offset + size == state.freeList[i].offset;
    if (joinsPrevious && joinsNext) {
        state.freeList[i - 1].size += size + state.freeList[i].size;
        RemoveAt(i);
    } else if (joinsPrevious) {
        state.freeList[i - 1].size += size;
    } else if (joinsNext) {
        state.freeList[i].offset = offset;
        state.freeList[i].size += size;
    } else {
        InsertAt(i, {offset, size});
    }
}

}  // namespace pc::memory
