/*
 * Does the day arithmetic of recurrence rules: it turns day codes into seven-bit masks, finds the
 * nth weekday of a month, and moves masks, days and months when a change of zone carries the start
 * over midnight. The adjusting functions take their direction from one shared helper, so they
 * agree on whether the day moves. Adjust a rule's day and month both from the unmoved values, as
 * each result depends on the other's original.
 */
#include "foundation/weekdays.h"

#include <algorithm>

#include "foundation/dates.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr int kDaysPerWeek = 7;
constexpr int kLongestMonth = 31;

/// -1, 0 or 1: the day on which the moved start falls.
int DayShift(int start_minute, int bias) {
  // Widened to 64 bits so that the sum cannot overflow. Minute 30 with a bias of -60 gives -30,
  // the day before.
  const int64_t minute = int64_t{start_minute} + bias;
  if (minute < 0) return -1;
  return minute >= kMinutesPerDay ? 1 : 0;
}

bool IsMonth(int month) { return month >= 1 && month <= 12; }
int PreviousMonth(int month) { return month == 1 ? 12 : month - 1; }
int NextMonth(int month) { return month == 12 ? 1 : month + 1; }

}  // namespace

int GetDOWMaskFromDOW(int day_of_week) { return day_of_week >= 0 && day_of_week < kDaysPerWeek ? 1 << day_of_week : 0; }

int GetDOWMaskFromVCalDays(std::string_view days) {
  int mask = 0;
  for (int day = 0; day < kDaysPerWeek; ++day) {
    if (ContainsNoCase(days, kVCalDayCodes[day])) mask |= GetDOWMaskFromDOW(day);
  }
  return mask;
}

bool IsVCalDayOfWeek(std::string_view text) { return text.size() == 2 && GetDOWMaskFromVCalDays(text) != 0; }

int RotateDOWMaskRight(int mask) {
  mask &= kEveryDayMask;
  // Sunday's bit comes round to Saturday's: mask 3 gives 1 | 192 = 193, which the last step cuts
  // to 65.
  return (mask >> 1 | mask << 6) & kEveryDayMask;
}

int RotateDOWMaskLeft(int mask) {
  mask &= kEveryDayMask;
  return (mask << 1 | mask >> 6) & kEveryDayMask;
}

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!IsMonth(month)) return 0;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

int GetNthWeekdayOfMonth(int year, int month, int day_of_week, int occurrence) {
  const auto first_day = ToFileTime({.Year = year, .Month = month, .Day = 1});
  if (!first_day) return 0;
  const int days_ahead = day_of_week % kDaysPerWeek - ToSystemTime(*first_day).DayOfWeek;
  // Adding two weeks keeps the remainder from going negative. In a month that starts on a
  // Wednesday, Monday gives 1 - 3 = -2, and 1 + 12 % 7 = 6.
  const int first = 1 + (days_ahead + 2 * kDaysPerWeek) % kDaysPerWeek;
  const int count = 1 + (DaysInMonth(year, month) - first) / kDaysPerWeek;
  const int nth = occurrence < 1 ? count : std::min(occurrence, count);
  return first + (nth - 1) * kDaysPerWeek;
}

int AdjustDOWMask(int mask, int start_minute, int bias) {
  const int shift = DayShift(start_minute, bias);
  if (shift == 0) return mask;
  return shift > 0 ? RotateDOWMaskLeft(mask) : RotateDOWMaskRight(mask);
}

int AdjustRecurrenceDayOfMonth(int day, int start_minute, int bias, int month, int year) {
  const int shift = DayShift(start_minute, bias);
  if (shift == 0 || day < 1) return day;
  if (shift > 0) return day >= (IsMonth(month) ? DaysInMonth(year, month) : kLongestMonth) ? 1 : day + 1;
  if (day > 1) return day - 1;
  // The year needs no change for January, because December has 31 days in any year. From 1 March
  // 2024 the day becomes 29.
  return IsMonth(month) ? DaysInMonth(year, PreviousMonth(month)) : kLongestMonth;
}

int AdjustRecurrenceMonthOfYear(int month, int day, int year, int start_minute, int bias) {
  const int shift = DayShift(start_minute, bias);
  if (!IsMonth(month) || day < 1) return month;
  if (shift > 0 && day >= DaysInMonth(year, month)) return NextMonth(month);
  if (shift < 0 && day == 1) return PreviousMonth(month);
  return month;
}

}  // namespace ombrelin
