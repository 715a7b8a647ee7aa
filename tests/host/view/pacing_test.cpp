// When the next draw is due: at once for a reply, at a steady rate through a burst, soon after
// a screen settles or a burst ends.
#include "host/view/pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

constexpr uint64_t kMs = 1'000;

TEST(DrawPacing, TheDueTimeInEachCase) {
    struct Case {
        const char* name;
        std::vector<uint64_t> drawsMs;  // draws made before
        uint64_t changedMs;  // the last change
        bool burstEnded;  // the PC went to wait after working 20 ms or more, a draw owed
        uint64_t dueMs;
    };
    const std::vector<Case> cases = {
        // The first change after a quiet time: the frame interval from the last draw, or the
        // settling time after the change, whichever comes first.
        {"a reply after a long quiet is due at once", {500}, 1000, false, 515},
        {"a change that settles before the interval ends", {1000}, 1001, false, 1013},
        {"a change late in the interval waits only for it", {1000}, 1010, false, 1015},
        // A burst drawn frame after frame: the interval grows by 5 ms a frame to 50 ms.
        {"a second busy frame", {1000, 1015}, 1030, false, 1035},
        {"a third busy frame", {1000, 1015, 1035}, 1058, false, 1060},
        {"the interval stops at 50 ms", {1000, 1015, 1035, 1060, 1090, 1125, 1165, 1210}, 1250, false, 1260},
        // The burst's end is drawn without the settling time, but not sooner than 8 ms after a draw.
        {"a burst that ended right after a draw", {1000}, 1001, true, 1008},
        {"a burst that ended is drawn at its change", {1000}, 1012, true, 1012},
        // A draw made late, after a pause, starts the interval short again.
        {"a pause resets the interval", {1000, 1015, 1035, 1100}, 1101, false, 1113},
    };
    for (const Case& c : cases) {
        DrawPacing pacing;
        for (uint64_t draw : c.drawsMs) pacing.Drew(draw * kMs);
        pacing.Waits(1, c.changedMs * kMs - (c.burstEnded ? 25 * kMs : 0));
        pacing.Changed(c.changedMs * kMs);
        pacing.BeforeWait(c.burstEnded, c.changedMs * kMs);
        EXPECT_EQ(pacing.DueUs(), c.dueMs * kMs) << c.name;
    }
}

TEST(DrawPacing, OnlyAPcThatWorkedLongWithoutAWaitEndsABurst) {
    DrawPacing pacing;
    pacing.Drew(1000 * kMs);
    pacing.Waits(1, 1000 * kMs);  // back from a wait at 1000 ms
    pacing.Changed(1010 * kMs);
    pacing.BeforeWait(true, 1010 * kMs);  // 10 ms of work: not yet a burst
    EXPECT_EQ(pacing.DueUs(), 1015 * kMs);
    pacing.Waits(1, 1011 * kMs);  // the same wait count: still busy since 1000 ms
    pacing.BeforeWait(false, 1025 * kMs);  // no draw owed: nothing ends
    EXPECT_EQ(pacing.DueUs(), 1015 * kMs);
    pacing.BeforeWait(true, 1025 * kMs);
    EXPECT_EQ(pacing.DueUs(), 1010 * kMs);  // the change itself, the draw gap long past
    pacing.Changed(1026 * kMs);  // a new change opens the burst again
    EXPECT_EQ(pacing.DueUs(), 1015 * kMs);
}

TEST(DrawPacing, ARestartIsDueAtOnce) {
    DrawPacing pacing;
    pacing.Drew(5000 * kMs);
    pacing.Restart();
    EXPECT_LE(pacing.DueUs(), pacing.kFrameIntervalUs);
}

}  // namespace
}  // namespace host
