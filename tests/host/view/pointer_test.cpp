/*
 * Drives the pointer feed with times passed in by hand, so nothing sleeps. Report answers with
 * what goes on now, or with nothing while a report is held; NextDueUs and Due then tell when the
 * held one leaves and hand it over.
 */
#include "host/view/pointer.h"

#include <gtest/gtest.h>

namespace host {
namespace {

constexpr MouseReport kPress{10, 4, 1};
constexpr MouseReport kRelease{10, 4, 0};

TEST(PointerFeed, PressAndReleaseInOneReadStillShowAClick) {
    PointerFeed feed;
    EXPECT_EQ(feed.Report(kPress, 1000), kPress);
    EXPECT_EQ(feed.Report(kRelease, 1000), std::nullopt);  // held: the program has not looked yet
    EXPECT_EQ(feed.NextDueUs(), 1000 + kMinPressUs);
    EXPECT_EQ(feed.Due(1000 + kMinPressUs - 1), std::nullopt);
    EXPECT_EQ(feed.Due(1000 + kMinPressUs), kRelease);
    EXPECT_EQ(feed.NextDueUs(), UINT64_MAX);
}

TEST(PointerFeed, ASlowReleaseGoesStraightThrough) {
    PointerFeed feed;
    feed.Report(kPress, 0);
    // A release exactly kMinPressUs after the press is already late enough, so nothing is held.
    EXPECT_EQ(feed.Report(kRelease, kMinPressUs), kRelease);
}

TEST(PointerFeed, MotionWhileHeldWaitsAndTheLastReportCounts) {
    PointerFeed feed;
    feed.Report(kPress, 0);
    feed.Report(kRelease, 10);
    EXPECT_EQ(feed.Report({20, 4, 0}, 20), std::nullopt);
    // Two reports were held but one comes out: the later position has replaced 10, 4.
    EXPECT_EQ(feed.Due(kMinPressUs), (MouseReport{20, 4, 0}));
}

TEST(PointerFeed, MovingWithoutButtonsIsNeverHeld) {
    PointerFeed feed;
    EXPECT_EQ(feed.Report({1, 1, 0}, 0), (MouseReport{1, 1, 0}));
    EXPECT_EQ(feed.Report({2, 1, 0}, 1), (MouseReport{2, 1, 0}));
    // A second button pressed while one is down resets the hold for the new press.
    feed.Report({2, 1, 1}, 100);
    feed.Report({2, 1, 3}, kMinPressUs + 50);
    EXPECT_EQ(feed.Report({2, 1, 1}, kMinPressUs + 60), std::nullopt);
    // Counted from the second press: kMinPressUs + 50, plus kMinPressUs.
    EXPECT_EQ(feed.Due(2 * kMinPressUs + 50), (MouseReport{2, 1, 1}));
}

}  // namespace
}  // namespace host
