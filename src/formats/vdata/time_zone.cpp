/*
 * Builds time zones from named system records, writes them as VTIMEZONE text and finds the offset
 * that applies at a given time. A zone has a standard and a daylight section, each describing the
 * change into it with the offsets before and after. VCalendar_GetTZChangeOver turns a section's
 * yearly rule into the moment of change in one year; the offset lookup compares the time with both
 * changes, and SectionText uses the same function for DTSTART.
 */
#include "formats/vdata/time_zone.h"

#include <bit>
#include <utility>

#include "foundation/dates.h"
#include "foundation/errors.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "foundation/weekdays.h"
#include "platform/time_zones.h"

namespace ombrelin {
namespace {

int ChangeOverDay(const RRULETYPE& rule, int year) {
  // Also keeps a zero mask from the bit count below, which would give 32 and no weekday.
  if (rule.DayOfWeekMask == 0) return rule.DayOfMonth;
  // The lowest set bit is the weekday's number; further days in the mask have no effect.
  const int weekday = std::countr_zero(static_cast<unsigned>(rule.DayOfWeekMask));
  if (rule.Type == RecurrenceType::YearlyNth)
    return GetNthWeekdayOfMonth(year, rule.MonthOfYear, weekday, rule.Instance);

  // "BYDAY=SU;BYMONTHDAY=8,9,10,11,12,13,14" is the first Sunday from the 8th on.
  for (int week = 1; week <= kLastInstance; ++week) {
    // For March 2024 and a DayOfMonth of 8 the Sundays are tried in turn: the 3rd is too early,
    // the 10th is returned.
    const int day = GetNthWeekdayOfMonth(year, rule.MonthOfYear, weekday, week);
    if (day >= rule.DayOfMonth) return day;
  }
  return 0;
}

struct ZoneChange {
  FileTime At;
  const TQ_VCAL_TZ_SECTION* Into = nullptr;
};

// The result points to the section, which must outlive it.
std::optional<ZoneChange> FindChange(const TQ_VCAL_TZ_SECTION& section, int year, TimeBasis basis) {
  const auto wall_time = VCalendar_GetTZChangeOver(section, year);
  if (!wall_time) return std::nullopt;
  // A change is written in the clock time that holds before it, so the offset to take off for UTC
  // is OffsetFrom: 02:00 at +0100 is 01:00 UTC.
  const int offset = basis == TimeBasis::Utc ? VCalendar_ConvertOffsetStringToLong(section.OffsetFrom) : 0;
  return ZoneChange{FileTime_ApplyBias(*wall_time, -offset), &section};
}

/// The rule of a change on the n-th weekday of a month in the form that zone readers match: "BYDAY=-1SU".
std::string ChangeRuleText(RRULETYPE rule) {
  if (rule.Instance == kLastInstance) rule.Instance = -1;  // most months have no fifth Sunday
  const std::string day = GetVCalDaysOfWeekFromMask(rule.DayOfWeekMask);
  // The short form needs exactly one weekday, whose code has two letters; none or several go to
  // the general builder. Month 3, instance 5 and Sunday give "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU".
  if (rule.Type != RecurrenceType::YearlyNth || rule.Instance == 0 || day.size() != 2) return BuildRRuleString(rule);
  return Printf("FREQ=YEARLY;BYMONTH=%d;BYDAY=%d%s", rule.MonthOfYear, rule.Instance, day);
}

std::string SectionText(std::string_view name, const TQ_VCAL_TZ_SECTION& section) {
  // A zone record gives the week of the change in place of its day; DTSTART must be the first change itself.
  constexpr int kFirstYear = 1601;  // of FILETIME, for a record without a year
  const auto first_change =
      VCalendar_GetTZChangeOver(section, section.Start.Year == 0 ? kFirstYear : section.Start.Year);
  // A section without a yearly rule has no computed change and keeps its own start.
  const std::string start = first_change ? FileTimeToGMTVCALTime(*first_change) : SystemTimeToVCALTime(section.Start);
  std::string text = Concat("BEGIN:", name, "\r\nDTSTART:", start, "\r\n");
  // Daily is the type of a rule that was never filled in, so such a section gets no RRULE line.
  if (section.Rule.Type != RecurrenceType::Daily) text += Concat("RRULE:", ChangeRuleText(section.Rule), "\r\n");
  return Concat(text, "TZOFFSETFROM:", section.OffsetFrom, "\r\nTZOFFSETTO:", section.OffsetTo, "\r\nEND:", name,
                "\r\n");
}

}  // namespace

std::optional<TQ_VCAL_TZ> VCAL_GetNamedTimeZone(std::string_view name) {
  if (name.empty()) return std::nullopt;
  const auto record = CAL_TimeZoneOffsetsByTZName(name);
  if (!record) return std::nullopt;

  // A bias is what must be added to local time to reach UTC, so the offset has the opposite sign:
  // a Bias of -60 with a DaylightBias of -60 gives 60 and 120 minutes.
  const int standard = -(record->Bias + record->StandardBias);
  const int daylight = -(record->Bias + record->DaylightBias);
  TQ_VCAL_TZ zone{.Name = std::string(name),
                  .Standard = VCAL_SetTimeZoneSectionFromRegStruct(record->StandardDate, daylight, standard)};
  // Month 0 marks a zone without summer time. Its daylight section stays empty, which the offset
  // lookup and the text builder both test for.
  if (record->DaylightDate.Month != 0) {
    zone.Daylight = VCAL_SetTimeZoneSectionFromRegStruct(record->DaylightDate, standard, daylight);
  }
  return zone;
}

TQ_VCAL_TZ_SECTION VCAL_SetTimeZoneSectionFromRegStruct(const SystemTime& change_date, int from_minutes,
                                                        int to_minutes) {
  TQ_VCAL_TZ_SECTION section{
      .Start = change_date, .OffsetFrom = FormatZoneOffset(from_minutes), .OffsetTo = FormatZoneOffset(to_minutes)};
  if (change_date.Month != 0) {
    // The record's Day is the week of the month, 1 to 5, and so becomes the instance. Start still
    // holds it as a day until VCalendar_GetTZChangeOver works out the real one.
    section.Rule = {.Type = RecurrenceType::YearlyNth,
                    .Interval = 1,
                    .Instance = change_date.Day,
                    .DayOfWeekMask = GetDOWMaskFromDOW(change_date.DayOfWeek),
                    .MonthOfYear = change_date.Month};
  }
  return section;
}

std::optional<FileTime> VCalendar_GetTZChangeOver(const TQ_VCAL_TZ_SECTION& section, int year) {
  if (section.Rule.Type != RecurrenceType::Yearly && section.Rule.Type != RecurrenceType::YearlyNth)
    return std::nullopt;
  // Only the time of day survives from the start; year, month and day are replaced.
  SystemTime change = section.Start;
  change.Year = year;
  change.Month = section.Rule.MonthOfYear;
  change.Day = ChangeOverDay(section.Rule, year);
  return ToFileTime(change);
}

// Picks the offset from the two changes in the year of `instant`. With daylight from March 31
// (+0100 to +0200) and standard from October 27, a July time lies between them and gets the
// OffsetFrom of the second, +0200. `basis` says whether `instant` is UTC or local clock time.
std::string VCalendar_GetApplicableOffsetString(const TQ_VCAL_TZ& zone, FileTime instant, TimeBasis basis) {
  if (zone.Daylight.OffsetTo.empty() || zone.Daylight.Start.Month == 0) return zone.Standard.OffsetTo;

  const int year = ToSystemTime(instant).Year;
  auto first = FindChange(zone.Daylight, year, basis);
  auto second = FindChange(zone.Standard, year, basis);
  if (!first || !second) return zone.Standard.OffsetTo;
  // Where summer spans the new year, the change to standard time comes first in the calendar year.
  if (second->At < first->At) std::swap(first, second);

  // A time exactly at a change already belongs to the new offset.
  if (instant < first->At) return first->Into->OffsetFrom;
  return instant < second->At ? second->Into->OffsetFrom : second->Into->OffsetTo;
}

int VCalendar_GetApplicableOffset(const TQ_VCAL_TZ& zone, FileTime instant, TimeBasis basis) {
  return VCalendar_ConvertOffsetStringToLong(VCalendar_GetApplicableOffsetString(zone, instant, basis));
}

int VCalendar_ConvertOffsetStringToLong(std::string_view offset) { return TZOffsetToLocal(offset); }

bool VCalendar_TimeCarriesZone(std::string_view value) { return value.find_first_of("+-GZ") != npos; }

std::string VCAL_ApplyTimeZoneSection(const TQ_VCAL_TZ& zone, std::string_view value) {
  return Guarded(std::string(value), [&] {
    // A value that carries a zone or does not parse is returned unchanged; otherwise
    // "20240701T100000" gains the offset of its own clock time, such as "+0200".
    const auto wall_time = VCalendar_TimeCarriesZone(value) ? std::nullopt : ConvertVCALTimetoFILETIME(value);
    if (!wall_time) return std::string(value);
    return Concat(value, VCalendar_GetApplicableOffsetString(zone, *wall_time, TimeBasis::WallClock));
  });
}

std::string VCalendar_BuildVTimeZone(const TQ_VCAL_TZ& zone) {
  // The name may come from a device.
  std::string text =
      Concat("BEGIN:VTIMEZONE\r\nTZID:", StripLineBreaks(zone.Name), "\r\n", SectionText("STANDARD", zone.Standard));
  // Written under the same test by which VCAL_GetNamedTimeZone fills the section.
  if (zone.Daylight.Start.Month != 0) text += SectionText("DAYLIGHT", zone.Daylight);
  return text + "END:VTIMEZONE\r\n";
}

}  // namespace ombrelin
