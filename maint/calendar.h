// Dates as the game keeps them: the text MM/DD/YY (19YY) and the day number counted from
// 1 January 1985. Every input, however malformed, yields a number; nothing here fails.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace maint {

// January to December as two-digit lengths, then one space (what month 13 reads).
inline constexpr std::string_view MonthLengths = "312831303130313130313031 ";

std::string TodayText();  // today's local date as MM/DD/YY
int16_t DayNumber(std::string_view text);  // 0 for every year before 1985
bool IsLeapYear(int16_t year);
int16_t DaysInMonth(int16_t month, int16_t year);
int16_t DaysBeforeMonth(int16_t month, int16_t year);
std::string TwoDigits(std::string_view text);
int16_t LenientInt(std::string_view text);

}  // namespace maint
