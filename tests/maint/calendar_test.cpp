/*
 * Checks the day count that starts at 01/01/85 and the small number and month helpers around it,
 * using fixed inputs and expected results. Much of the input is malformed or out of range, because
 * the exact answer to such input is part of what must not change. No files or other setup are
 * needed.
 */
#include "maint/calendar.h"

#include <gtest/gtest.h>

namespace maint {
namespace {

// 07/15/93 is 2922 days for 1985 to 1992, plus 181 before July, plus 14, which makes 3117. Day and
// month overflow run on: 02/30 equals 03/02, and month 13 lands on the next January 1. Years
// before 85 and texts of the wrong shape give 0, the same value as the first day.
TEST(DayNumber, KnownDates) {
    const struct {
        const char* text;
        int16_t day;
    } cases[] = {
        {"01/01/85", 0},
        {"01/02/85", 1},
        {"12/31/85", 364},
        {"01/01/86", 365},
        {"02/29/88", 1154},
        {"03/01/88", 1155},
        {"07/15/93", 3117},
        {"12/31/99", 5477},
        {"13/01/93", 3287},
        {"01/01/94", 3287},
        {" 7/15/93", 3117},
        {"07/00/93", 3102},
        {"02/30/93", 2982},
        {"03/02/93", 2982},
        {"01/01/84", 0},
        {"07/04/00", 0},
        {"", 0},
        {"1/5/93", 0},
        {"07/15", 0},
        {"14/01/93", 3287},
    };
    for (const auto& c : cases) EXPECT_EQ(DayNumber(c.text), c.day) << c.text;
}

TEST(LenientInt, ReadsTheLeadingNumber) {
    const struct {
        const char* text;
        int16_t value;
    } cases[] = {
        {"12", 12}, {"12ab", 12}, {" 7", 7}, {"7 ", 7}, {"07", 7}, {"-5x", -5},
        {"+3", 3},  {"ab", 0},    {"-", 0},  {" ", 0},  {"", 0},   {"x7", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LenientInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(Calendar, MonthsAndLeapYears) {
    EXPECT_TRUE(IsLeapYear(1988));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(1993));
    EXPECT_EQ(DaysInMonth(2, 1988), 29);
    EXPECT_EQ(DaysInMonth(2, 1993), 28);
    EXPECT_EQ(DaysInMonth(12, 1993), 31);
    EXPECT_EQ(DaysInMonth(13, 1993), 0);  // the table's trailing space
    EXPECT_EQ(DaysInMonth(20, 1993), 0);
    EXPECT_EQ(DaysBeforeMonth(1, 1993), 0);
    // 31 + 29 in a leap year; beyond month 12 the sum stays at the whole year.
    EXPECT_EQ(DaysBeforeMonth(3, 1988), 60);
    EXPECT_EQ(DaysBeforeMonth(13, 1993), 365);
    EXPECT_EQ(DaysBeforeMonth(40, 1988), 366);
}

// The last two characters are kept and one digit gets a leading zero, but an empty text stays
// empty.
TEST(TwoDigits, CutsOrPads) {
    EXPECT_EQ(TwoDigits(""), "");
    EXPECT_EQ(TwoDigits("5"), "05");
    EXPECT_EQ(TwoDigits("12"), "12");
    EXPECT_EQ(TwoDigits("1993"), "93");
    EXPECT_EQ(TwoDigits("2001"), "01");
}

}  // namespace
}  // namespace maint
