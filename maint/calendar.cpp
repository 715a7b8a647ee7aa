/*
 * Turns the DOS clock's date into MM/DD/YY text, and such text into a day count. DayNumber cuts
 * its input at fixed columns, reads each piece with LenientInt, then adds up whole years, whole
 * months and the day. Results are kept to 16 bits, and no state is held between calls.
 */
#include "maint/calendar.h"

#include <string>

#include "pc/dos_files.h"

namespace maint {
namespace {

// Leading spaces, an optional sign, then digits up to the end. On success `value` holds the
// number (kept to 16 bits); on failure `stop` is the index of the first character refused.
bool ReadWhole(std::string_view text, int16_t& value, size_t& stop) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t digits = i;
    int32_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Masking at each digit keeps v below 65536, so a long run of digits cannot overflow;
        // 40000 becomes -25536 in the final cast.
        v = (v * 10 + (text[i] - '0')) & 0xFFFF;
        ++i;
    }
    if (i == digits || i != text.size()) {
        stop = i;
        return false;
    }
    value = static_cast<int16_t>(negative ? -v : v);
    return true;
}

// Characters `from` (1-based) to `from + count - 1`; whatever lies beyond the end is missing.
std::string_view Piece(std::string_view text, size_t from, size_t count) {
    // substr throws when its start lies past the end, so that case is answered first. `from` must
    // be at least 1.
    if (from > text.size()) return {};
    return text.substr(from - 1, count);
}

}  // namespace

std::string TodayText() {
    const pc::dos::Date d = pc::dos::GetDate();
    return TwoDigits(std::to_string(d.month)) + "/" + TwoDigits(std::to_string(d.day)) + "/" +
           TwoDigits(std::to_string(d.year));
}

std::string TwoDigits(std::string_view text) {
    if (text.size() > 2) return std::string(text.substr(text.size() - 2));
    if (text.size() == 1) return "0" + std::string(text);
    return std::string(text);
}

int16_t LenientInt(std::string_view text) {
    int16_t value = 0;
    size_t stop = 0;
    if (ReadWhole(text, value, stop)) return value;
    // The second try sees only what came before the refused character: "7/" stops at 1 and gives
    // 7, while "x" leaves nothing and gives 0.
    text = text.substr(0, stop);
    if (text.empty() || !ReadWhole(text, value, stop)) return 0;
    return value;
}

bool IsLeapYear(int16_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int16_t DaysInMonth(int16_t month, int16_t year) {
    int16_t days = 0;
    // Month 2 reads characters 3 and 4, "28"; month 13 reads the lone space and month 14 nothing,
    // so both have 0 days.
    if (month >= 1) days = LenientInt(Piece(MonthLengths, 2 * static_cast<size_t>(month) - 1, 2));
    if (month == 2 && IsLeapYear(year)) ++days;
    return days;
}

int16_t DaysBeforeMonth(int16_t month, int16_t year) {
    int16_t total = 0;
    for (int16_t k = 1; k < month; ++k) total = static_cast<int16_t>(total + DaysInMonth(k, year));
    return total;
}

int16_t DayNumber(std::string_view text) {
    const int16_t month = LenientInt(Piece(text, 1, 2));
    const int16_t day = LenientInt(Piece(text, 4, 2));
    const int16_t year = static_cast<int16_t>(LenientInt(Piece(text, 7, 2)) + 1900);
    if (year < 1985) return 0;
    int16_t total = 0;
    for (int16_t y = 1985; y < year; ++y) total = static_cast<int16_t>(total + (IsLeapYear(y) ? 366 : 365));
    // For 03/01/88: 60 days before March in a leap year, plus 1095 for 1985 to 1987, plus 1, less
    // 1, is 1155.
    return static_cast<int16_t>(DaysBeforeMonth(month, year) + total + day - 1);
}

}  // namespace maint
