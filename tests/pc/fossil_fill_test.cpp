// The FOSSIL fill's timing: when bytes are taken and how many, when an ESC waits for its follower
// and when it goes alone, when the buffer runs dry.
#include "pc/fossil_fill.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc::fossil::fill {
namespace {

constexpr size_t kFull = kReceiveBufferSize;

TEST(FossilFill, WhatAFillDoesInEachCase) {
    struct Case {
        const char* name;
        Look look;
        Plan plan;
    };
    // The program last read at 10 000 us.
    const std::vector<Case> cases = {
        {"nothing on the line, nothing held back", {10'500, 0, false, false, 0, 10'000}, {}},
        {"a reader that keeps up is topped up to half", {10'500, 0, true, false, 0, 10'000}, {Step::Take, kTopUpTo}},
        {"at a quarter it is topped up", {10'500, kTopUpBelow, true, false, 0, 10'000}, {Step::Take, kTopUpTo}},
        {"above a quarter it is left alone", {10'500, kTopUpBelow + 1, true, false, 0, 10'000}, {}},
        {"a reader busy elsewhere is filled up",
         {11'000, kTopUpBelow + 1, true, false, 0, 10'000},
         {Step::Take, kFull}},
        {"an ESC waits for its follower", {11'000, 0, false, true, 10'000, 10'000}, {}},
        {"an ESC whose follower has not come goes alone",
         {12'000, 0, false, true, 10'000, 10'000},
         {Step::EscAlone, 0}},
        {"but not into a full buffer", {12'000, kFull, false, true, 10'000, 10'000}, {}},
        {"an ESC held with more on the line goes with it",
         {10'100, 0, true, true, 10'000, 10'000},
         {Step::Take, kTopUpTo}},
    };
    for (const Case& c : cases) EXPECT_EQ(PlanFill(c.look), c.plan) << c.name;
}

TEST(FossilFill, TheNextFillIsDueWhenPlanFillWouldAct) {
    // A byte waiting and room below a quarter: at once; above, once the reader counts as busy.
    EXPECT_EQ(NextFillUs({0, 0, true, false, 0, 10'000}, 99), 0u);
    EXPECT_EQ(NextFillUs({0, kTopUpBelow + 1, true, false, 0, 10'000}, 99), 10'000 + kBusyElsewhereUs);
    // Nothing waiting: the line's next byte or the held ESC's time, whichever is first.
    EXPECT_EQ(NextFillUs({0, 0, false, true, 10'000, 0}, 50'000), 10'000 + kEscHoldUs);
    EXPECT_EQ(NextFillUs({0, 0, false, true, 10'000, 0}, 11'000), 11'000u);
    EXPECT_EQ(NextFillUs({0, 0, false, false, 0, 0}, UINT64_MAX), UINT64_MAX);
    for (uint64_t now : {10'000u + kBusyElsewhereUs - 1, 10'000u + kBusyElsewhereUs}) {
        const Look look{now, kTopUpBelow + 1, true, false, 0, 10'000};
        EXPECT_EQ(PlanFill(look).step == Step::Take, now >= NextFillUs(look, 0)) << now;
    }
}

TEST(FossilFill, AnEscEndingThePieceIsHeldOnlyWhenTheLineHasNoMore) {
    EXPECT_TRUE(HoldsEsc(kEsc, false, false));
    EXPECT_FALSE(HoldsEsc(kEsc, false, true));  // its follower is here: it goes with it
    EXPECT_FALSE(HoldsEsc(kEsc, true, false));  // one held already
    EXPECT_FALSE(HoldsEsc('A', false, false));
}

TEST(FossilFill, TheBufferRunsDryWhenDueButNotRightAfterAnEscUnlessLongOverdue) {
    struct Case {
        const char* name;
        size_t sinceDry;
        uint64_t nowUs;
        uint8_t lastTaken;
        bool dry;
    };
    const uint64_t due = 100'000;  // the next dry run's time
    const std::vector<Case> cases = {
        {"not yet", 1000, due - 1, 'A', false},
        {"by time", 1000, due, 'A', true},
        {"by bytes", kBytesBetweenDryRuns, 0, 'A', true},
        {"by time, after an ESC: not yet", 1000, due, kEsc, false},
        {"by bytes, after an ESC: not yet", kBytesBetweenDryRuns, 0, kEsc, false},
        {"long overdue by time, after an ESC", 1000, due + kUsBetweenDryRuns, kEsc, true},
        {"long overdue by bytes, after an ESC", 2 * kBytesBetweenDryRuns, 0, kEsc, true},
    };
    for (const Case& c : cases) EXPECT_EQ(RunsDry(c.sinceDry, due, c.lastTaken, c.nowUs), c.dry) << c.name;
}

}  // namespace
}  // namespace pc::fossil::fill
