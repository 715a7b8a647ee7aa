// The pace of the user's terminal's bell.
#include "host/view/bell.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(BellPacer, OneRingPerHundredMilliseconds) {
    BellPacer pacer(3);  // bells before the view are not rung again
    EXPECT_FALSE(pacer.Ring(3, 0));
    EXPECT_TRUE(pacer.Ring(4, 1'000));
    EXPECT_FALSE(pacer.Ring(7, 50'000));  // three more at once: within the gap
    EXPECT_FALSE(pacer.Ring(7, 200'000));  // no new bell
    EXPECT_TRUE(pacer.Ring(8, 101'000 + 99'000));
    EXPECT_FALSE(pacer.Ring(9, 299'999));
    EXPECT_TRUE(pacer.Ring(10, 300'000));
}

}  // namespace
}  // namespace host
