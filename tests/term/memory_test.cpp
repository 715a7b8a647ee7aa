/*
 * Checks the fixed pool behind GetMem and FreeMem through the addresses it hands out and the
 * largest free block it reports. FreeMem is given the block's size along with its address, so the
 * tests keep both. Power-on makes the pool a single free block again, and tests that loop over
 * cases repeat it to start each one afresh.
 */
#include <gtest/gtest.h>

#include "pc/memory.h"

namespace {

using pc::memory::FreeMem;
using pc::memory::GetMem;
using pc::memory::kPoolBytes;
using pc::memory::MaxAvail;

class MemoryPool : public ::testing::Test {
protected:
    void SetUp() override { pc::memory::PowerOn(); }
};

TEST_F(MemoryPool, StartsAsOneFreeBlockAndRefusesWhatDoesNotFit) {
    EXPECT_EQ(MaxAvail(), kPoolBytes);
    EXPECT_EQ(GetMem(kPoolBytes + 1), nullptr);
    // A request for nothing gets null, just like one that is too big.
    EXPECT_EQ(GetMem(0), nullptr);
    void* all = GetMem(kPoolBytes);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(MaxAvail(), 0u);
    EXPECT_EQ(GetMem(1), nullptr);
    FreeMem(all, kPoolBytes);
    EXPECT_EQ(MaxAvail(), kPoolBytes);
}

// The board block and the shell's screen copy share the pool: a board of more than 61,536 bytes
// leaves no room for the 4,000-byte copy.
TEST_F(MemoryPool, RoomForTheScreenCopyBesideABoard) {
    struct Case {
        uint32_t board;
        bool copyFits;
    };
    // 65,536 - 61,536 leaves exactly 4,000. A board of 61,529 leaves 4,007, enough even if its
    // size were rounded up to a multiple of 8.
    for (Case c : {Case{61536, true}, Case{61537, false}, Case{61529, true}, Case{12345, true}, Case{65536, false}}) {
        pc::memory::PowerOn();
        void* board = GetMem(c.board);
        ASSERT_NE(board, nullptr) << c.board;
        EXPECT_EQ(MaxAvail() >= 4000, c.copyFits) << c.board;
        if (c.copyFits) {
            void* copy = GetMem(4000);
            EXPECT_NE(copy, nullptr);
            EXPECT_GE(static_cast<uint8_t*>(copy), static_cast<uint8_t*>(board) + c.board) << "blocks overlap";
        }
    }
}

TEST_F(MemoryPool, FreedBlocksMergeWithTheirNeighboursInAnyOrder) {
    for (int order = 0; order < 3; ++order) {
        pc::memory::PowerOn();
        void* a = GetMem(1000);
        void* b = GetMem(2000);
        void* c = GetMem(3000);
        // Takes up the remainder, so that the three freed blocks are the only free space and must
        // merge to reach 6,000.
        void* rest = GetMem(MaxAvail());
        ASSERT_TRUE(a && b && c && rest);
        void* blocks[3] = {a, b, c};
        const uint32_t sizes[3] = {1000, 2000, 3000};
        // The last order frees the middle block last, when it has to join a free neighbour on both
        // sides.
        const int orders[3][3] = {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}};
        for (int i : orders[order]) FreeMem(blocks[i], sizes[i]);
        EXPECT_EQ(MaxAvail(), 6000u) << "order " << order;
        void* big = GetMem(6000);
        EXPECT_EQ(big, a) << "first fit from the lowest address";
    }
}

TEST_F(MemoryPool, FirstFitReusesTheLowestHoleAndAFreedBlockTwiceChangesNothing) {
    void* a = GetMem(4000);
    void* b = GetMem(4000);
    ASSERT_TRUE(a && b);
    FreeMem(a, 4000);
    FreeMem(a, 4000);  // a second free of the same block
    EXPECT_EQ(MaxAvail(), kPoolBytes - 8000);
    void* again = GetMem(100);
    EXPECT_EQ(again, a);
    // The hole at the start has only 3,900 bytes left or less, so this block must come from behind
    // the second one.
    void* next = GetMem(4000);
    EXPECT_NE(next, a);
    EXPECT_NE(next, b);
    int outside = 0;
    FreeMem(&outside, 4);  // not the pool's: ignored
    EXPECT_EQ(MaxAvail(), kPoolBytes - 8000 - 4000);
}

}  // namespace
