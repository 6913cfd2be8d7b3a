// The recurrence record, and its iCalendar 2.0 rule text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace ombrelin {

/// The pattern of a rule, with the numbers that the store and ActiveSync use.
enum class RecurrenceType { Daily = 0, Weekly = 1, Monthly = 2, MonthlyNth = 3, Yearly = 5, YearlyNth = 6 };

/// The store, ActiveSync and zone records write "the last" as the fifth; rule texts write it as -1.
inline constexpr int kLastInstance = 5;

/// One recurrence rule. A field that the rule does not use is 0.
struct RRULETYPE {
  RecurrenceType Type = RecurrenceType::Daily;
  int Interval = 0;       ///< Every n periods; 0 marks a weekly rule that was written as "daily, Monday to Friday".
  int Occurrences = 0;    ///< COUNT.
  int Instance = 0;       ///< The n-th of the mask's days in the month; negative counts from its end.
  int DayOfWeekMask = 0;  ///< See foundation/weekdays.h.
  int DayOfMonth = 0;
  int MonthOfYear = 0;
  int WeekStart = 0;    ///< WKST, as a mask.
  bool HasEnd = false;  ///< By COUNT or by UNTIL.
  FileTime EndDate{};
};

/// Reads a 2.0 rule (without "RRULE:"), ignoring what it does not know. The local `start` gives the weekday, day and
/// month that the rule leaves out; `offset` is the zone of an UNTIL that has none.
RRULETYPE ParseRRuleData(std::string_view text, const std::optional<SystemTime>& start = std::nullopt,
                         std::string_view offset = {});

/// Settles the type of a rule whose fields have been read, and fills in what `start` implies.
void NormaliseRRule(RRULETYPE& rule, const std::optional<SystemTime>& start);

/// The 2.0 text of a rule, without "RRULE:". A COUNT wins over an end date.
std::string BuildRRuleString(const RRULETYPE& rule);

/// The rule moved one day later (`days` 1) or earlier (-1); `year` gives February's length.
RRULETYPE AdjustRRule(const RRULETYPE& rule, int days, int year);

/// "DAILY", "WEEKLY", "MONTHLY" or "YEARLY"; empty for a number that is no type.
std::string_view GetRRuleFrequencyName(RecurrenceType type);

/// The day codes of a mask from Sunday on, as in "MO,WE"; empty for 0.
std::string GetVCalDaysOfWeekFromMask(int mask);

}  // namespace ombrelin
