// Calendar arithmetic for recurrence rules. A day-of-week mask has seven bits: Sunday 1, Monday 2 ... Saturday 64.
#pragma once

#include <array>
#include <string_view>

namespace ombrelin {

inline constexpr int kMondayToFridayMask = 62;
inline constexpr int kEveryDayMask = 127;

/// The two-letter day codes of calendar texts, by day of week.
inline constexpr std::array<std::string_view, 7> kVCalDayCodes = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

/// The mask bit of a day of week (0 is Sunday); 0 for a number that is no day.
int GetDOWMaskFromDOW(int day_of_week);

/// The bits of every day code in a BYDAY text, in any case: "MO,2we" gives 10.
int GetDOWMaskFromVCalDays(std::string_view days);

/// Whether the text is exactly one day code, in any case.
bool IsVCalDayOfWeek(std::string_view text);

/// Every day of the mask one day earlier; Sunday becomes Saturday.
int RotateDOWMaskRight(int mask);

/// Every day of the mask one day later; Saturday becomes Sunday.
int RotateDOWMaskLeft(int mask);

/// The days of a month; 0 for a month outside 1 to 12.
int DaysInMonth(int year, int month);

/// The day of the month of the occurrence-th such weekday (0 is Sunday): the last one when `occurrence` is below 1
/// or beyond the month. 0 for a month outside 1 to 12.
int GetNthWeekdayOfMonth(int year, int month, int day_of_week, int occurrence);

// The three below move a recurrence by one day when adding `bias` minutes to its start, given as a minute of the
// day, crosses midnight. Otherwise they return their first argument.

/// The mask in the other zone.
int AdjustDOWMask(int mask, int start_minute, int bias);

/// The day of the month in the other zone; a day below 1 stays. Give the unmoved month and the year of a yearly
/// rule, so that the day wraps at that month's end; without them it wraps between 31 and 1.
int AdjustRecurrenceDayOfMonth(int day, int start_minute, int bias, int month = 0, int year = 0);

/// The month in the other zone, for the unmoved `day`; it stays when the day is below 1.
int AdjustRecurrenceMonthOfYear(int month, int day, int year, int start_minute, int bias);

}  // namespace ombrelin
