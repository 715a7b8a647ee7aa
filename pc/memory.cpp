/*
 * A first-fit allocator over a fixed arena, with its free list kept outside the arena. GetMem cuts
 * from the front of the lowest block that fits, and FreeMem puts the range back and merges it with
 * its neighbours. Blocks carry no header, so the caller must free with the size it asked for.
 * Until PowerOn has run the list is empty and GetMem returns null.
 */
#include "pc/memory.h"

#include <array>
#include <cstddef>

namespace pc::memory {
namespace {

struct FreeBlock {
    uint32_t offset;
    uint32_t size;
};

// Free blocks sorted by offset and never adjacent (neighbours are merged on every free).
constexpr size_t kMaxFreeBlocks = kPoolBytes / kGranule / 2 + 1;
alignas(16) uint8_t arena[kPoolBytes];
std::array<FreeBlock, kMaxFreeBlocks> freeList;
size_t freeCount = 0;

// Rounds up to whole granules: 1 to 8 bytes give 8, and 9 give 16.
uint32_t Rounded(uint32_t bytes) { return (bytes + kGranule - 1) / kGranule * kGranule; }

void RemoveAt(size_t i) {
    for (size_t j = i; j + 1 < freeCount; ++j) freeList[j] = freeList[j + 1];
    --freeCount;
}

void InsertAt(size_t i, FreeBlock block) {
    for (size_t j = freeCount; j > i; --j) freeList[j] = freeList[j - 1];
    freeList[i] = block;
    ++freeCount;
}

}  // namespace

void PowerOn() {
    freeList[0] = {0, kPoolBytes};
    freeCount = 1;
}

uint32_t MaxAvail() {
    uint32_t largest = 0;
    for (size_t i = 0; i < freeCount; ++i)
        if (freeList[i].size > largest) largest = freeList[i].size;
    return largest;
}

void* GetMem(uint32_t bytes) {
    // Checked before rounding, so that adding kGranule - 1 cannot wrap around.
    if (bytes == 0 || bytes > kPoolBytes) return nullptr;
    const uint32_t size = Rounded(bytes);
    for (size_t i = 0; i < freeCount; ++i) {
        FreeBlock& block = freeList[i];
        if (block.size < size) continue;
        void* result = arena + block.offset;
        // The remainder keeps its place in the list, as its offset still lies below the next
        // block's.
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
    while (i < freeCount && freeList[i].offset < offset) ++i;
    // A block that overlaps free memory was freed already; freeing it twice must not corrupt the list.
    if (i > 0 && freeList[i - 1].offset + freeList[i - 1].size > offset) return;
    if (i < freeCount && offset + size > freeList[i].offset) return;
    // With 0-7 and 16-23 free, giving back 8 bytes at offset 8 joins both sides into one block of
    // 8 + 8 + 8 = 24 bytes.
    const bool joinsPrevious = i > 0 && freeList[i - 1].offset + freeList[i - 1].size == offset;
    const bool joinsNext = i < freeCount && offset + size == freeList[i].offset;
    if (joinsPrevious && joinsNext) {
        freeList[i - 1].size += size + freeList[i].size;
        RemoveAt(i);
    } else if (joinsPrevious) {
        freeList[i - 1].size += size;
    } else if (joinsNext) {
        freeList[i].offset = offset;
        freeList[i].size += size;
    } else {
        InsertAt(i, {offset, size});
    }
}

}  // namespace pc::memory
