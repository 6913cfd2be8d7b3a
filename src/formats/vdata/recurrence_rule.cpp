/*
 * Translates between RRULE text and RRULETYPE. Parsing collects the parts in whatever order they
 * come, and only then does NormaliseRRule settle the type and fill gaps from the start date, since
 * both depend on several parts at once. BuildRRuleString writes the fields back, and AdjustRRule
 * shifts the day and month fields by whole days.
 */
#include "formats/vdata/recurrence_rule.h"

#include <vector>

#include "foundation/dates.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "foundation/weekdays.h"

namespace ombrelin {
namespace {

using enum RecurrenceType;

// Names must arrive in upper case. Unknown names are ignored, and an unknown frequency leaves the
// type as it was.
void ReadRulePart(RRULETYPE& rule, std::string_view name, std::string_view value, std::string_view offset) {
  if (name == "FREQ") {
    for (const RecurrenceType type : {Daily, Weekly, Monthly, Yearly}) {
      if (EqualsNoCase(value, GetRRuleFrequencyName(type))) rule.Type = type;
    }
  } else if (name == "INTERVAL") {
    rule.Interval = ToInt(value);
  } else if (name == "COUNT") {
    rule.Occurrences = ToInt(value);
  } else if (name == "BYSETPOS") {
    rule.Instance = ToInt(value);
  } else if (name == "BYDAY") {
    rule.DayOfWeekMask = GetDOWMaskFromVCalDays(value);
    // A number before the day is the instance: "2MO" gives 2 and "-1FR" gives -1. A plain list
    // such as "MO,TU" gives 0 and must not wipe out an earlier BYSETPOS.
    if (ToInt(value) != 0) rule.Instance = ToInt(value);
  } else if (name == "UNTIL") {
    const auto end = ConvertVCALTimetoFILETIME(value, offset);
    // An unreadable date leaves the rule without an end, unless NormaliseRRule finds a COUNT.
    rule.HasEnd = end.has_value();
    rule.EndDate = end.value_or(FileTime{});
  } else if (name == "BYMONTHDAY") {
    rule.DayOfMonth = ToInt(value);
  } else if (name == "BYMONTH") {
    rule.MonthOfYear = ToInt(value);
  } else if (name == "WKST") {
    rule.WeekStart = GetDOWMaskFromVCalDays(value);
  }
}

// The text has a single word for both kinds of monthly and yearly rule, so the Nth types can only
// be told by their instance.
void SettleType(RRULETYPE& rule) {
  if (rule.Instance != 0 && rule.Type == Monthly) rule.Type = MonthlyNth;
  if (rule.Instance != 0 && rule.Type == Yearly) rule.Type = YearlyNth;

  // "Every weekday" is a weekly rule, whichever frequency it was written with.
  if (rule.DayOfWeekMask != kMondayToFridayMask || rule.Interval > 1) return;
  // This must come before the type changes below. BuildRRuleString writes no INTERVAL for 0, just
  // as for 1.
  if (rule.Type == Daily) rule.Interval = 0;
  if (rule.Type != MonthlyNth && rule.Type != YearlyNth) rule.Type = Weekly;
}

// Only fields that are still 0 are filled. With a start on Wednesday, 5 June, a bare "FREQ=YEARLY"
// becomes day 5 of month 6, and a bare "FREQ=WEEKLY" gets Wednesday.
void TakeDefaultsFromStart(RRULETYPE& rule, const SystemTime& start) {
  if (rule.Type == Weekly && rule.DayOfWeekMask == 0) rule.DayOfWeekMask = GetDOWMaskFromDOW(start.DayOfWeek);
  if ((rule.Type == Monthly || rule.Type == Yearly) && rule.DayOfMonth == 0) rule.DayOfMonth = start.Day;
  if ((rule.Type == Yearly || rule.Type == YearlyNth) && rule.MonthOfYear == 0) rule.MonthOfYear = start.Month;
}

}  // namespace

RRULETYPE ParseRRuleData(std::string_view text, const std::optional<SystemTime>& start, std::string_view offset) {
  // A rule without INTERVAL repeats every period, hence the 1.
  RRULETYPE rule{.Interval = 1};
  for (const std::string_view part : SplitDelimitedString(text, ';')) {
    const auto pair = SplitOnce(part, "=");
    if (pair) ReadRulePart(rule, ToUpper(Trim(pair->first)), Trim(pair->second), offset);
  }
  NormaliseRRule(rule, start);
  return rule;
}

void NormaliseRRule(RRULETYPE& rule, const std::optional<SystemTime>& start) {
  if (rule.Occurrences > 0) rule.HasEnd = true;
  // The type has to be final before the defaults: a MonthlyNth rule takes no day of the month from
  // the start, while a Monthly one does.
  SettleType(rule);
  if (start) TakeDefaultsFromStart(rule, *start);
}

std::string BuildRRuleString(const RRULETYPE& rule) {
  std::string text = Concat("FREQ=", GetRRuleFrequencyName(rule.Type));
  if (rule.Interval > 1) text += Printf(";INTERVAL=%d", rule.Interval);
  if (rule.Occurrences > 0) text += Printf(";COUNT=%d", rule.Occurrences);
  if (rule.DayOfWeekMask != 0) text += ";BYDAY=" + GetVCalDaysOfWeekFromMask(rule.DayOfWeekMask);
  // The instance is written apart from the day, so "FREQ=MONTHLY;BYDAY=2MO" comes back with
  // "BYDAY=MO;BYSETPOS=2".
  if (rule.Instance != 0) text += Printf(";BYSETPOS=%d", rule.Instance);
  // The end is in UTC, and iCalendar readers take an UNTIL without "Z" as the event's own local time.
  if (rule.HasEnd && rule.Occurrences <= 0) text += ";UNTIL=" + FileTimeToGMTVCALTime(rule.EndDate) + "Z";
  if (rule.Type != Daily && rule.Type != Weekly) {
    if (rule.DayOfMonth != 0) text += Printf(";BYMONTHDAY=%d", rule.DayOfMonth);
    if (rule.MonthOfYear > 0) text += Printf(";BYMONTH=%d", rule.MonthOfYear);
  }
  if (rule.WeekStart != 0) text += ";WKST=" + GetVCalDaysOfWeekFromMask(rule.WeekStart);
  return text;
}

// Counting from noon with a bias of whole days keeps the time of day at noon. Interval, instance,
// count, end and week start are copied unchanged.
RRULETYPE AdjustRRule(const RRULETYPE& rule, int days, int year) {
  constexpr int kNoon = kMinutesPerDay / 2;
  const int bias = days * kMinutesPerDay;
  RRULETYPE moved = rule;
  moved.DayOfWeekMask = AdjustDOWMask(rule.DayOfWeekMask, kNoon, bias);
  // Day and month are both worked out from the original rule. Reading the already moved day for
  // the month would apply the shift twice.
  moved.DayOfMonth = AdjustRecurrenceDayOfMonth(rule.DayOfMonth, kNoon, bias, rule.MonthOfYear, year);
  moved.MonthOfYear = AdjustRecurrenceMonthOfYear(rule.MonthOfYear, rule.DayOfMonth, year, kNoon, bias);
  return moved;
}

std::string_view GetRRuleFrequencyName(RecurrenceType type) {
  switch (type) {
    case Daily:
      return "DAILY";
    case Weekly:
      return "WEEKLY";
    case Monthly:
    case MonthlyNth:
      return "MONTHLY";
    case Yearly:
    case YearlyNth:
      return "YEARLY";
  }
  return {};
}

// Days come out in the order of kVCalDayCodes, not in the order they were once written; an empty
// mask gives an empty string.
std::string GetVCalDaysOfWeekFromMask(int mask) {
  std::vector<std::string_view> days;
  for (const std::string_view code : kVCalDayCodes) {
    if (mask & GetDOWMaskFromVCalDays(code)) days.push_back(code);
  }
  return stringVectorJoin(days, ",");
}

}  // namespace ombrelin
