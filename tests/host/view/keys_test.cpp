// Keys waiting for room in the BIOS buffer.
#include "host/view/key_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

// A BIOS buffer of `room` words that a test empties by hand.
struct FakeBios {
    int room = 15;
    std::string got;
    bool Feed(KeyQueue& queue) {
        return queue.Feed([this] { return room; },
                          [this](const BiosKey& key) {
                              got += key.character ? static_cast<char>(key.character) : '#';
                              --room;
                          });
    }
};

TEST(KeyQueue, APasteWaitsForRoomAndComesInOrder) {
    KeyQueue queue;
    FakeBios bios;
    std::string pasted;
    for (int i = 0; i < 1000; ++i) pasted += static_cast<char>('a' + i % 26);
    for (char c : pasted) queue.Add({static_cast<uint8_t>(c), 0});
    EXPECT_TRUE(bios.Feed(queue));
    EXPECT_EQ(bios.got.size(), 15u);  // what the buffer holds
    EXPECT_FALSE(bios.Feed(queue));  // no room, nothing lost
    while (!queue.Empty()) {
        bios.room = 3;  // the program took three
        ASSERT_TRUE(bios.Feed(queue));
    }
    EXPECT_EQ(bios.got, pasted);
}

TEST(KeyQueue, AltXGoesAheadOfWaitingKeys) {
    KeyQueue queue;
    FakeBios bios;
    bios.room = 2;
    for (char c : std::string("abcde")) queue.Add({static_cast<uint8_t>(c), 0});
    bios.Feed(queue);
    queue.Add(kAltJKey);  // Alt-J waits its turn
    queue.Add(kAltXKey);
    bios.room = 10;
    bios.Feed(queue);
    EXPECT_EQ(bios.got, "ab#cde#");
    EXPECT_TRUE(queue.Empty());
}

}  // namespace
}  // namespace host
