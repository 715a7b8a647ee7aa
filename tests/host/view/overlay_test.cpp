// What a key does in each of the overlay's modes, and how the look back moves and stays put.
#include "host/view/overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/view/key_queue.h"
#include "pc/keyboard.h"

namespace host {
namespace {

using Action = KeyOutcome::Action;
// Drives an Overlay with keys, wheel notches and newly kept rows, and checks the mode it is in,
// how many rows back it looks and what it tells its caller to do. The overlay does not hold the
// window's size or the number of rows kept: the calls that need them are given them, so one object
// can be tried against different sizes. A KeyOutcome says whether the key goes on to the PC,
// whether the whole screen is redrawn and which action the caller has to carry out.
constexpr BiosKey kLetter{'a', 0x1E};
constexpr BiosKey kPageUp{0, pc::keyboard::scan::kPageUp};
constexpr BiosKey kPageDown{0, pc::keyboard::scan::kPageDown};

// Brings a new overlay into a mode by the same calls a user's actions would lead to. Live and
// TooSmall need no call: an untouched overlay is live, and is too small only when Mode is asked
// with 0 rows shown. For LookBack, one PgUp with 25 rows shown and 100 kept goes 24 rows back.
Overlay InMode(OverlayMode mode) {
    Overlay overlay;
    if (mode == OverlayMode::Notice) overlay.ShowNotice("Connection closed");
    if (mode == OverlayMode::Help) overlay.OpenHelp();
    if (mode == OverlayMode::LookBack) overlay.Key(kPageUp, 25, 100);
    return overlay;
}

TEST(Overlay, EachModeDoesWhatItSaysWithAKey) {
    struct Case {
        const char* name;
        OverlayMode mode;
        int shownRows;
        BiosKey key;
        // An empty outcome means the key is swallowed: not sent, nothing redrawn, no action.
        KeyOutcome outcome;
        OverlayMode after;
    };
    // The look back cases start 24 rows back. PgDn takes off a page of 24 and so reaches 0, which
    // is the live screen again, while PgUp goes on to 48 and stays in the look back.
    const std::vector<Case> cases = {
        {"too small: a letter is lost", OverlayMode::TooSmall, 0, kLetter, {}, OverlayMode::TooSmall},
        {"too small: Alt-X leaves", OverlayMode::TooSmall, 0, kAltXKey, {.toPc = true}, OverlayMode::TooSmall},
        {"too small: Alt-H opens nothing", OverlayMode::TooSmall, 0, kAltHKey, {}, OverlayMode::TooSmall},
        {"notice: a key puts it away, unsent",
         OverlayMode::Notice,
         25,
         kLetter,
         {.redrawWhole = true},
         OverlayMode::Live},
        {"notice: Alt-X puts it away and leaves",
         OverlayMode::Notice,
         25,
         kAltXKey,
         {.toPc = true, .redrawWhole = true},
         OverlayMode::Live},
        {"notice: PgUp only puts it away", OverlayMode::Notice, 25, kPageUp, {.redrawWhole = true}, OverlayMode::Live},
        {"help: a key closes it, unsent", OverlayMode::Help, 25, kLetter, {.redrawWhole = true}, OverlayMode::Live},
        {"help: Alt-X closes it and leaves",
         OverlayMode::Help,
         25,
         kAltXKey,
         {.toPc = true, .redrawWhole = true},
         OverlayMode::Live},
        {"look back: a key returns, unsent",
         OverlayMode::LookBack,
         25,
         kLetter,
         {.redrawWhole = true},
         OverlayMode::Live},
        {"look back: Alt-X returns and leaves",
         OverlayMode::LookBack,
         25,
         kAltXKey,
         {.toPc = true, .redrawWhole = true},
         OverlayMode::Live},
        {"look back: Alt-C returns, no capture",
         OverlayMode::LookBack,
         25,
         kAltCKey,
         {.redrawWhole = true},
         OverlayMode::Live},
        {"look back: PgUp goes further",
         OverlayMode::LookBack,
         25,
         kPageUp,
         {.redrawWhole = true},
         OverlayMode::LookBack},
        {"look back: PgDn comes back", OverlayMode::LookBack, 25, kPageDown, {.redrawWhole = true}, OverlayMode::Live},
        {"live: a letter goes to the PC", OverlayMode::Live, 25, kLetter, {.toPc = true}, OverlayMode::Live},
        {"live: Alt-X goes to the PC", OverlayMode::Live, 25, kAltXKey, {.toPc = true}, OverlayMode::Live},
        {"live: Alt-J goes to the PC", OverlayMode::Live, 25, kAltJKey, {.toPc = true}, OverlayMode::Live},
        {"live: Alt-C is the capture",
         OverlayMode::Live,
         25,
         kAltCKey,
         {.action = Action::ToggleCapture},
         OverlayMode::Live},
        {"live: Alt-H opens the help",
         OverlayMode::Live,
         25,
         kAltHKey,
         {.action = Action::OpenHelp},
         OverlayMode::Help},
        {"live: PgUp looks back", OverlayMode::Live, 25, kPageUp, {.redrawWhole = true}, OverlayMode::LookBack},
        {"live: PgDn on the live screen does nothing", OverlayMode::Live, 25, kPageDown, {}, OverlayMode::Live},
    };
    for (const Case& c : cases) {
        Overlay overlay = InMode(c.mode);
        // Asserted first, so that a wrong starting mode is not taken for a wrong answer to the
        // key.
        ASSERT_EQ(overlay.Mode(c.shownRows), c.mode) << c.name;
        EXPECT_EQ(overlay.Key(c.key, c.shownRows, 100), c.outcome) << c.name;
        // Alt-H has already changed the mode to Help when Key returns, while Alt-C leaves it Live
        // and only reports the action.
        EXPECT_EQ(overlay.Mode(c.shownRows), c.after) << c.name;
    }
}

TEST(Overlay, LooksBackAPageAtATimeWithinWhatIsKept) {
    Overlay overlay;
    overlay.Key(kPageUp, 25, 100);
    EXPECT_EQ(overlay.Back(), 24u);  // a page is the rows shown less one
    // With 24 rows shown the page is 23, so 24 + 23 = 47.
    overlay.Key(kPageUp, 24, 100);
    EXPECT_EQ(overlay.Back(), 47u);
    // From 47 the presses give 71 and 95; the third would give 119 and stops at 100, where the
    // rest stay.
    for (int i = 0; i < 5; ++i) overlay.Key(kPageUp, 25, 100);
    EXPECT_EQ(overlay.Back(), 100u);  // no further than the rows kept
    EXPECT_FALSE(overlay.Key(kPageUp, 25, 100).redrawWhole);  // nothing moved
    overlay.Key(kPageDown, 25, 100);
    EXPECT_EQ(overlay.Back(), 76u);
    // The pointer picks on the live screen only, as the new overlay below shows, not while older
    // rows are on view.
    EXPECT_FALSE(overlay.PointerPicks());

    Overlay none;
    EXPECT_EQ(none.Key(kPageUp, 25, 0), KeyOutcome{});  // nothing kept: the live screen stays
    EXPECT_TRUE(none.PointerPicks());
}

TEST(Overlay, TheWheelLooksBackThreeRowsANotchButNotOverANoticeOrTheHelp) {
    Overlay overlay;
    EXPECT_TRUE(overlay.Wheel(-2, 100));  // up two notches
    EXPECT_EQ(overlay.Back(), 6u);
    EXPECT_TRUE(overlay.Wheel(1, 100));
    EXPECT_EQ(overlay.Back(), 3u);
    // Five notches down would be 15 rows with only 3 to go, so the count stops at 0 and the call
    // still reports a move.
    EXPECT_TRUE(overlay.Wheel(5, 100));
    EXPECT_EQ(overlay.Back(), 0u);
    EXPECT_FALSE(overlay.Wheel(1, 100));  // already live

    overlay.ShowNotice("Connection closed");
    EXPECT_FALSE(overlay.Wheel(-1, 100));
    // Puts the notice away, so that the next refusal is the help's own.
    overlay.Key(kLetter, 25, 100);
    overlay.OpenHelp();
    EXPECT_FALSE(overlay.Wheel(-1, 100));
    EXPECT_EQ(overlay.Back(), 0u);
}

TEST(Overlay, RowsKeptWhileLookingBackLeaveTheViewWhereItWas) {
    Overlay overlay;
    overlay.Kept(5, 100);
    EXPECT_EQ(overlay.Back(), 0u);  // the live screen stays live
    overlay.Wheel(-1, 100);
    overlay.Kept(5, 100);
    EXPECT_EQ(overlay.Back(), 8u);
    // 8 + 500 is cut to the 100 rows that are kept.
    overlay.Kept(500, 100);
    EXPECT_EQ(overlay.Back(), 100u);  // the oldest went: no further back than there is
}

}  // namespace
}  // namespace host
