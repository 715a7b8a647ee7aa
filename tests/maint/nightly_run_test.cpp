/*
 * Pins the nightly run's small rules on values built in memory, with no files involved. HoldingKey
 * gives the number that SortHoldings orders each player's holdings by, and PutOut clears one
 * player and leaves the others sorted. Worth and IsDateText are checked on their own.
 */
#include "maint/nightly_run.h"

#include <gtest/gtest.h>

namespace maint {
namespace {

// Characters are counted with the minus sign: -123456789 has '3' and '4' in places 4 and 5, giving
// 34. The kind overrides them, so 123990001 gives 0 and not 99, and a short number such as 1534
// uses the one digit it has.
TEST(HoldingKey, KindsFirstThenCharacters4And5) {
    const struct {
        int32_t holding;
        int16_t key;
    } cases[] = {
        {140000001, -2}, {-40000000, -2},  {123990001, 0}, {112050001, 5}, {100990001, 99},
        {110000001, 0},  {-123456789, 34}, {1534, 4},      {1234, 0},      {12, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(HoldingKey(c.holding), c.key) << c.holding;
}

TEST(SortHoldings, StableByKeyForEveryPlayer) {
    GameState game;
    game.playerCount = 2;
    const int32_t first[] = {112050001, 140000001, 123000001, 100030001, 110000001, 141000001};
    game.players[1].holdingCount = 6;
    for (int k = 0; k < 6; ++k) game.players[1].holdings[k + 1] = first[k];
    game.players[2].holdingCount = 2;
    game.players[2].holdings[1] = 100990001;
    game.players[2].holdings[2] = 100010001;
    SortHoldings(game);
    // 123000001 and 110000001 both have key 0 and keep the order they came in.
    const int32_t sorted[] = {140000001, 141000001, 123000001, 110000001, 100030001, 112050001};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(game.players[1].holdings[k + 1], sorted[k]) << k;
    EXPECT_EQ(game.players[2].holdings[1], 100010001);
}

TEST(PutOut, ClearsThePlayerAndSortsTheOthers) {
    GameState game;
    game.playerCount = 2;
    PlayerState& p = game.players[1];
    // The fields start with other values than those expected, so each check proves that PutOut
    // wrote it.
    p.carried3 = 7;
    p.cash = 900;
    p.carried8 = 4;
    p.holdingCount = 2;
    p.holdings[1] = 100010001;
    p.outFlag = 0;
    game.players[2].holdingCount = 2;
    game.players[2].holdings[1] = 100990001;
    game.players[2].holdings[2] = 100010001;
    PutOut(game, 1);
    EXPECT_EQ(p.carried3, 41);
    EXPECT_EQ(p.cash, 0);
    EXPECT_EQ(p.carried8, 1000);
    EXPECT_EQ(p.holdingCount, 0);
    EXPECT_EQ(p.outFlag, 1);
    EXPECT_EQ(game.players[2].holdings[1], 100010001);
}

TEST(Worth, IsTheCashWhileTheTableIsEmpty) {
    PlayerState p;
    p.cash = -300;
    p.holdingCount = 3;
    p.holdings[1] = 140012301;
    p.holdings[2] = 100019901;
    p.holdings[3] = -100000000;
    // The three holdings add nothing, and a negative result is not raised to zero.
    EXPECT_EQ(Worth(p), -300);
}

}  // namespace
}  // namespace maint

namespace maint {
namespace {

TEST(IsDateText, TwoDigitsASeparatorTwoDigitsASeparatorTwoDigits) {
    for (const char* date : {"07/15/93", "12-31-99", "00.00.00"}) EXPECT_TRUE(IsDateText(date)) << date;
    // The length must be exactly eight and the separators must not be digits; month and day ranges
    // go unchecked, as 00.00.00 passes.
    for (const char* date : {"", "7/14/93", "07/4/93", "07/15/1993", "07/15/93 ", " 7/15/93", "07/15/9x", "07115193",
                             "0a/15/93", "07/15/93\r", "07115/93", "07/15193"})
        EXPECT_FALSE(IsDateText(date)) << date;
}

}  // namespace
}  // namespace maint
