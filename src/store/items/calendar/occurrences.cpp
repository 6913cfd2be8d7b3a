/*
 * Lists the starts of a series by walking day by day from its first start and testing each day
 * against the rule. ListOccurrences handles range and count, FallsOn checks the interval and the
 * kind of rule, and IsRuleDayOfMonth settles the day for monthly and yearly rules. Steps of
 * exactly 24 hours keep the time of day, because all times are on the wall clock.
 */
#include "store/items/calendar/occurrences.h"

#include <algorithm>
#include <bit>

#include "foundation/dates.h"
#include "foundation/weekdays.h"

namespace ombrelin {
namespace {

constexpr int kDaysPerWeek = 7;
// Days of the week count from Sunday as 0. Weeks begin on Monday when the rule does not say.
constexpr int kMonday = 1;

bool IsInMask(const RRULETYPE& rule, int day_of_week) {
  return (rule.DayOfWeekMask & GetDOWMaskFromDOW(day_of_week)) != 0;
}

/// How many of the mask's days lie in the month of `day` from the first to the last day given.
int CountMaskDays(const RRULETYPE& rule, const SystemTime& day, int first, int last) {
  int count = 0;
  for (int other = first; other <= last; ++other) {
    // Adding 35 keeps the sum from going negative, as `other` lies at most 30 days before `day`.
    // From Wednesday the 31st back to the 1st: 3 - 30 + 35 = 8, which leaves 1, a Monday.
    count += IsInMask(rule, (day.DayOfWeek + other - day.Day + 5 * kDaysPerWeek) % kDaysPerWeek) ? 1 : 0;
  }
  return count;
}

bool IsRuleDayOfMonth(const RRULETYPE& rule, const SystemTime& start, const SystemTime& day) {
  const int length = DaysInMonth(day.Year, day.Month);
  if (rule.DayOfWeekMask == 0) {
    const int wanted = rule.DayOfMonth != 0 ? rule.DayOfMonth : start.Day;
    // A negative day counts from the end: -1 in a month of 30 days is 30 + 1 - 1 = 30. A month too
    // short for the wanted day has no occurrence.
    return day.Day == (wanted > 0 ? wanted : length + 1 + wanted);
  }
  if (!IsInMask(rule, day.DayOfWeek)) return false;
  const int position = rule.Instance == kLastInstance ? -1 : rule.Instance;
  // Days of the whole mask are counted together, so position 1 with Monday to Friday is the first
  // workday. A negative position counts from `day` to the month's end.
  if (position > 0) return CountMaskDays(rule, day, 1, day.Day) == position;
  return position == 0 || -CountMaskDays(rule, day, day.Day, length) == position;
}

/// `day` lies `days` after `start`.
bool FallsOn(const RRULETYPE& rule, const SystemTime& start, const SystemTime& day, int64_t days) {
  // An interval of 0 stands for 1 and would otherwise divide by zero.
  const int interval = std::max(rule.Interval, 1);
  const int years = day.Year - start.Year;
  switch (rule.Type) {
    case RecurrenceType::Daily:
      return days % interval == 0 && (rule.DayOfWeekMask == 0 || IsInMask(rule, day.DayOfWeek));
    case RecurrenceType::Weekly: {
      const int week_start = rule.WeekStart > 0 ? std::countr_zero(static_cast<unsigned>(rule.WeekStart)) : kMonday;
      // Counts calendar weeks, not spans of seven days. With a Wednesday start and weeks from
      // Monday, the next Monday is 5 days on: (5 + 2) / 7 = 1, so an interval of 2 skips it.
      const int64_t weeks = (days + (start.DayOfWeek - week_start + kDaysPerWeek) % kDaysPerWeek) / kDaysPerWeek;
      return weeks % interval == 0 && IsInMask(rule, day.DayOfWeek);
    }
    case RecurrenceType::Monthly:
    case RecurrenceType::MonthlyNth:
      return (years * 12 + day.Month - start.Month) % interval == 0 && IsRuleDayOfMonth(rule, start, day);
    case RecurrenceType::Yearly:
    case RecurrenceType::YearlyNth:
      return years % interval == 0 && day.Month == (rule.MonthOfYear != 0 ? rule.MonthOfYear : start.Month) &&
             IsRuleDayOfMonth(rule, start, day);
  }
  return false;
}

}  // namespace

std::vector<FileTime> ListOccurrences(const RRULETYPE& rule, FileTime start, FileTime from, FileTime to) {
  const SystemTime first = ToSystemTime(start);
  const bool counted = rule.Occurrences > 0;
  // Only a count needs the days before the range.
  const int64_t first_day = counted ? 0 : std::max<int64_t>(FileTime_DiffInSecs(start, from) / kSecondsPerDay, 0);

  std::vector<FileTime> starts;
  int left = rule.Occurrences;
  for (int64_t days = first_day; !counted || left > 0; ++days) {
    const FileTime time = FILETIME_AddSeconds(start, days * kSecondsPerDay);
    if (time > to) break;
    // Day 0 is not tested, so the start is an occurrence even when the rule does not fall on it.
    if (days != 0 && !FallsOn(rule, first, ToSystemTime(time), days)) continue;
    // Occurrences before `from` use up the count as well, so this comes before the range check.
    if (counted) --left;
    if (time >= from) starts.push_back(time);
  }
  return starts;
}

}  // namespace ombrelin
