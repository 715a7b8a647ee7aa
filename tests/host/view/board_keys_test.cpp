// The board mode's keys: what each cursor, editing and function key sends, and how it is typed.
#include <gtest/gtest.h>

#include <string>

#include "host/view/board_keys.h"
#include "pc/ansi_mode.h"
#include "pc/keyboard.h"

namespace {

namespace scan = pc::keyboard::scan;
using host::BiosKey;

TEST(BoardKeys, SendTheSequencesBbsTerminalsSend) {
    struct Case {
        uint8_t scanCode;
        const char* sends;
    };
    const Case cases[] = {
        {scan::kUp, "\x1b[A"},        {scan::kDown, "\x1b[B"},      {scan::kRight, "\x1b[C"},
        {scan::kLeft, "\x1b[D"},      {scan::kHome, "\x1b[H"},      {scan::kEnd, "\x1b[K"},
        {scan::kInsert, "\x1b[@"},    {scan::kDelete, "\x7f"},      {scan::kPageUp, "\x1b[V"},
        {scan::kPageDown, "\x1b[U"},  {scan::kF1, "\x1bOP"},        {scan::kF1 + 1, "\x1bOQ"},
        {scan::kF1 + 2, "\x1bOR"},    {scan::kF1 + 3, "\x1bOS"},    {scan::kF1 + 4, "\x1bOt"},
        {scan::kF1 + 5, "\x1b[17~"},  {scan::kF1 + 6, "\x1b[18~"},  {scan::kF1 + 7, "\x1b[19~"},
        {scan::kF1 + 8, "\x1b[20~"},  {scan::kF1 + 9, "\x1b[21~"},  {scan::kF11, "\x1b[23~"},
        {scan::kF12, "\x1b[24~"},
        // The terminal's own keys and the other Alt keys are not the board's.
        {scan::kAltX, ""},            {scan::kAltJ, ""},            {scan::kAltH, ""},
        {scan::kAltC, ""},            {scan::kAlt1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(host::BoardKeySequence(c.scanCode)), c.sends) << int(c.scanCode);
}

TEST(BoardKeys, AreTypedAsTheirCharactersWithTheKeysThatTypeThem) {
    const std::vector<BiosKey> up = host::BoardKeyStrokes({0, scan::kUp});
    EXPECT_EQ(up, (std::vector<BiosKey>{{0x1B, scan::kEscape}, {'[', 0x1A}, {'A', 0x1E}}));
    EXPECT_EQ(host::BoardKeyStrokes({0, scan::kDelete}), (std::vector<BiosKey>{{0x7F, scan::kDelete}}));
    // A character key, and an extended key that is not the board's, go on as they are.
    EXPECT_TRUE(host::BoardKeyStrokes({'a', 0x1E}).empty());
    EXPECT_TRUE(host::BoardKeyStrokes({0, scan::kAltX}).empty());
}

TEST(BoardKeys, AreTypedOnlyInBoardMode) {
    struct Restore {
        ~Restore() { pc::ActiveAnsiMode = pc::AnsiMode::Classic; }
    } restore;
    for (const bool board : {false, true}) {
        pc::ActiveAnsiMode = board ? pc::AnsiMode::Board : pc::AnsiMode::Classic;
        host::KeyQueue keys;
        host::QueueKey(keys, {0, scan::kUp});
        host::QueueKey(keys, {'a', 0x1E});
        host::QueueKey(keys, {0, scan::kAltX});  // Alt-X goes first in both
        std::vector<BiosKey> fed;
        keys.Feed([] { return 15; }, [&](const BiosKey& k) { fed.push_back(k); });
        const std::vector<BiosKey> classic = {{0, scan::kAltX}, {0, scan::kUp}, {'a', 0x1E}};
        const std::vector<BiosKey> typed = {{0, scan::kAltX}, {0x1B, scan::kEscape}, {'[', 0x1A}, {'A', 0x1E}, {'a', 0x1E}};
        EXPECT_EQ(fed, board ? typed : classic) << (board ? "board" : "classic");
    }
}

}  // namespace
