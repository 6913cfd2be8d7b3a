/*
 * Turns a recurrence rule into item properties and turns those properties back into rule text.
 * SetRecurrenceProperties clears what is optional, parses the rule, moves its days from local time
 * to UTC and stores it. Both generators load the properties through ReadRule and share the writing
 * of end and weekdays, but choose different fields around them. The row mark for extra occurrences
 * is separate: it is set from the calendar text and read together with the recurring flag.
 */
#include "store/items/calendar/item_recurrence.h"

#include <vector>

#include "formats/vdata/recurrence_rule_v1.h"
#include "foundation/dates.h"
#include "foundation/printf.h"
#include "foundation/weekdays.h"
#include "store/items/calendar/event_times.h"
#include "store/items/item_values.h"

namespace ombrelin {
namespace {

/// Row only: the appointment's file has no header for it, and a lost row takes it from the calendar.
constexpr std::string_view kExtraOccurrencesRowName = "EXTRAOCCURRENCES";

// What an earlier rule may have left, and a new one need not set.
constexpr std::string_view kOptionalRuleProperties[] = {
    "RECURRENCEINSTANCE", "RECURRENCEDAYOFWEEKMASK", "RECURRENCEDAYOFMONTH", "RECURRENCEMONTHOFYEAR", "PATTERNENDDATE"};

bool IsYearly(const RRULETYPE& rule) {
  return rule.Type == RecurrenceType::Yearly || rule.Type == RecurrenceType::YearlyNth;
}

// Such a rule finds its day by weekday and position, so a day of the month does not belong in its
// text.
bool IsByPosition(const RRULETYPE& rule) {
  return rule.Type == RecurrenceType::MonthlyNth || rule.Type == RecurrenceType::YearlyNth;
}

// The offset is negated because the way goes from local time to UTC. A weekly series on Monday at
// 00:30 in +0100 starts on Sunday at 23:30 UTC, so its mask moves from Monday to Sunday.
void MoveToUtcDays(RRULETYPE& rule, const SystemTime& local_start, int offset_minutes) {
  const int minute = local_start.Hour * 60 + local_start.Minute;
  // The local day is kept because the month step below needs it after the rule's own day has
  // changed. 1 March at 00:30 in +0100 falls in February in UTC; judged from the moved day, 28 or
  // 29, the month would wrongly stay March.
  const int day = rule.DayOfMonth;
  rule.DayOfWeekMask = AdjustDOWMask(rule.DayOfWeekMask, minute, -offset_minutes);
  rule.DayOfMonth = AdjustRecurrenceDayOfMonth(day, minute, -offset_minutes, rule.MonthOfYear, local_start.Year);
  // 0 means that the rule names no month, and must stay 0.
  if (rule.MonthOfYear != 0) {
    rule.MonthOfYear = AdjustRecurrenceMonthOfYear(rule.MonthOfYear, day, local_start.Year, minute, -offset_minutes);
  }
}

void StoreRule(IndexItem& item, const RRULETYPE& rule) {
  // Skipping zeros is only right because SetRecurrenceProperties has already removed the optional
  // properties; otherwise values of an earlier rule would survive.
  const auto set_unless_zero = [&](std::string_view name, int32_t value) {
    if (value != 0) StoreItem_SetProperty(item, name, value);
  };
  StoreItem_SetProperty(item, "PR_BNP_RecurrenceType", static_cast<int32_t>(rule.Type));
  StoreItem_SetProperty(item, "PR_BNP_RecurrenceInterval", rule.Interval);
  StoreItem_SetProperty(item, "PR_BNP_NoEndDate", rule.HasEnd ? 0 : 1);
  StoreItem_SetProperty(item, "PR_BNP_Occurrences", rule.Occurrences);
  // The last instance is stored as kLastInstance, not -1; WriteWeekdays turns it back.
  set_unless_zero("PR_BNP_RecurrenceInstance", rule.Instance == -1 ? kLastInstance : rule.Instance);
  set_unless_zero("PR_BNP_RecurrenceDayOfWeekMask", rule.DayOfWeekMask);
  set_unless_zero("PR_BNP_RecurrenceDayOfMonth", rule.DayOfMonth);
  set_unless_zero("PR_BNP_RecurrenceMonthOfYear", rule.MonthOfYear);
  // A rule that ends by count may have no end date, and then none is stored.
  if (rule.HasEnd && !IsEmptyModificationDate(rule.EndDate)) {
    StoreItem_SetProperty(item, "PR_BNP_PatternEndDate", rule.EndDate);
  }
}

// A missing property reads as 0. Without "PR_BNP_NoEndDate" the rule therefore counts as having an
// end, and WriteEnd has to cope with an empty end date.
RRULETYPE ReadRule(const IndexItem& item) {
  const auto number = [&](std::string_view name) { return StoreItem_GetInteger(item, name).value_or(0); };
  return {.Type = static_cast<RecurrenceType>(number("PR_BNP_RecurrenceType")),
          .Interval = number("PR_BNP_RecurrenceInterval"),
          .Occurrences = number("PR_BNP_Occurrences"),
          .Instance = number("PR_BNP_RecurrenceInstance"),
          .DayOfWeekMask = number("PR_BNP_RecurrenceDayOfWeekMask"),
          .DayOfMonth = number("PR_BNP_RecurrenceDayOfMonth"),
          .MonthOfYear = number("PR_BNP_RecurrenceMonthOfYear"),
          .HasEnd = number("PR_BNP_NoEndDate") == 0,
          .EndDate = StoreItem_GetTime(item, "PR_BNP_PatternEndDate").value_or(FileTime{})};
}

std::string WriteEnd(const RRULETYPE& rule) {
  if (!rule.HasEnd) return {};
  // The count wins, since iCalendar does not allow COUNT and UNTIL in one rule.
  if (rule.Occurrences > 0) return Printf(";COUNT=%d", rule.Occurrences);
  // The turn of the year 4500 to 4501 stands for no end.
  const std::string until = FileTimeToGMTVCALTime(rule.EndDate);
  // Comparing text works because it starts with a four-digit year and a two-digit month:
  // "45001231" and "45010101" both sort after "450012", and "20240131" before it.
  return IsEmptyModificationDate(rule.EndDate) || until >= "450012" ? "" : ";UNTIL=" + until + "Z";
}

std::string WriteWeekdays(const RRULETYPE& rule) {
  const std::string days = GetVCalDaysOfWeekFromMask(rule.DayOfWeekMask);
  // Without weekdays a position has nothing to count, so it is dropped as well.
  if (days.empty()) return {};
  const int position = rule.Instance == kLastInstance ? -1 : rule.Instance;
  // Monday with the last instance gives ";BYDAY=MO;BYSETPOS=-1;WKST=SU".
  return Printf(";BYDAY=%s%s;WKST=SU", days, position != 0 ? Printf(";BYSETPOS=%d", position) : "");
}

}  // namespace

void SetRecurrenceProperties(IndexItem& item, std::string_view rule_text, const SeriesStart& series) {
  // Comes before the check for an empty rule, so that a series made single loses these too.
  for (const std::string_view row_name : kOptionalRuleProperties) item.RemoveNodeProperty(row_name);
  StoreItem_SetProperty(item, "PR_BNP_IsRecurring", rule_text.empty() ? 0 : 1);
  // Type and interval stay behind, but the flag set to 0 keeps GenerateRRULEFromStoreItemProps
  // from using them.
  if (rule_text.empty()) return;

  const int offset_minutes = TZOffsetToLocal(series.Offset);
  std::optional<SystemTime> local_start;
  if (const auto start = ConvertVCALTimetoFILETIME(series.Start, series.Offset)) {
    StoreItem_SetProperty(item, "PR_BNP_PatternStartDate", *start);
    // The parser and the move to UTC days both need the start on the local clock. If the start
    // cannot be read, no pattern start is written and the days stay as the rule gave them.
    local_start = ToSystemTime(FileTime_ApplyBias(*start, offset_minutes));
  }
  // The end of an all-day series is on the wall clock, like its start.
  RRULETYPE rule = ParseAnyRRule(rule_text, local_start, series.AllDay ? std::string_view() : series.Offset);
  // All-day series name calendar days, which no offset may shift.
  if (local_start && !series.AllDay) MoveToUtcDays(rule, *local_start, offset_minutes);
  StoreRule(item, rule);
}

std::optional<std::string> GenerateRRULEFromStoreItemProps(const IndexItem& item) {
  if (StoreItem_GetInteger(item, "PR_BNP_IsRecurring").value_or(0) == 0) return std::nullopt;
  RRULETYPE rule = ReadRule(item);
  // Every week from Monday to Friday is written as FREQ=DAILY with those weekdays and no INTERVAL.
  // A series every second week stays weekly, because an interval of 2 would then count days.
  if (rule.Type == RecurrenceType::Weekly && rule.DayOfWeekMask == kMondayToFridayMask && rule.Interval <= 1) {
    rule.Type = RecurrenceType::Daily;
    rule.Interval = 0;
  }

  std::string line = Printf("RRULE:FREQ=%s", GetRRuleFrequencyName(rule.Type));
  // A yearly rule leaves out an interval of 1; the other types write it.
  if (rule.Interval > (IsYearly(rule) ? 1 : 0)) line += Printf(";INTERVAL=%d", rule.Interval);
  line += WriteEnd(rule) + WriteWeekdays(rule);
  if (rule.Type == RecurrenceType::Monthly && rule.DayOfMonth != 0) line += Printf(";BYMONTHDAY=%d", rule.DayOfMonth);
  if (IsYearly(rule) && rule.MonthOfYear != 0) line += Printf(";BYMONTH=%d", rule.MonthOfYear);
  return line + "\r\n";
}

void SetExtraOccurrencesMark(IndexItem& item, std::string_view calendar) {
  const std::vector<VSectionText> events = FindVSections(calendar, "VEVENT");
  const VCALPropertyFinder master(FindMasterComponent(calendar, "VEVENT").value_or(""));
  // A second VEVENT is taken as an override of one occurrence.
  const bool extra = events.size() > 1 || HasVCALProperty(master, "RDATE");
  // "0" is written out too, because a missing mark means unknown to IsSingleOccurrenceRow.
  item.SetNodeText(kExtraOccurrencesRowName, extra ? "1" : "0");
}

bool IsSingleOccurrenceRow(const IndexItem& item) {
  return StoreItem_GetInteger(item, "PR_BNP_IsRecurring").value_or(0) == 0 &&
         item.GetPropertyAsString(kExtraOccurrencesRowName) == "0";
}

// Does not check the recurring flag, so it returns text even for an item that does not recur.
// Unlike the "RRULE:" line, it keeps a yearly interval of 1, leaves weekly rules weekly and writes
// the month for every type that has one.
std::string GenerateRRuleFromStoreItem(const IndexItem& item) {
  const RRULETYPE rule = ReadRule(item);
  std::string text = Printf("FREQ=%s", GetRRuleFrequencyName(rule.Type));
  if (rule.Interval > 0) text += Printf(";INTERVAL=%d", rule.Interval);
  text += WriteEnd(rule) + WriteWeekdays(rule);
  if (rule.DayOfMonth > 0 && !IsByPosition(rule)) text += Printf(";BYMONTHDAY=%d", rule.DayOfMonth);
  if (rule.MonthOfYear != 0) text += Printf(";BYMONTH=%d", rule.MonthOfYear);
  return text;
}

}  // namespace ombrelin
