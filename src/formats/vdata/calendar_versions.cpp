#include "formats/vdata/calendar_versions.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "formats/vdata/calendar_context.h"
#include "formats/vdata/property_finder.h"
#include "formats/vdata/recurrence_rule.h"
#include "formats/vdata/recurrence_rule_v1.h"
#include "formats/vdata/text_editing.h"
#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "foundation/weekdays.h"
#include "platform/clock.h"

namespace ombrelin {
namespace {

constexpr int kConversionLogLevel = 3;

/// What follows the time in an AALARM of ours: no snooze, no repeats, no sound.
constexpr std::string_view kPlainAlarmFields = ";;0;";

constexpr Replacement kTaskStatusesInVersion1[] = {
    {"", "ACCEPTED"},           {"IN-PROCESS", "CONFIRMED"},
    {"COMPLETED", "COMPLETED"}, {"NEEDS-ACTION", "NEEDS ACTION"},
    {"CANCELLED", "DECLINED"},
};

/// "+0100" as "+01:00", "-05" as "-05:00".
std::string FormatOffsetWithColon(std::string offset) {
  if (Contains(offset, ":") || offset.size() < 2) return offset;
  return offset.size() <= 3 ? offset + ":00" : Concat(offset.substr(0, 3), ":", offset.substr(3, 2));
}

std::string ValueInSection(std::string_view text, std::string_view section_name, std::string_view name) {
  const auto section = FindVSection(text, section_name);
  return section ? StripLineBreaks(getVCALString(section->Inner, name)) : "";
}

/// The change into daylight time that follows the change out of it in the zone's first year.
std::optional<FileTime> NextDaylightChange(const TQ_VCAL_TZ& zone) {
  const int year = zone.Daylight.Start.Year;
  const auto daylight = VCalendar_GetTZChangeOver(zone.Daylight, year);
  const auto standard = VCalendar_GetTZChangeOver(zone.Standard, year);
  return daylight && standard && *daylight < *standard ? VCalendar_GetTZChangeOver(zone.Daylight, year + 1) : daylight;
}

/// The first and the last year in which a series has instances. One that never ends is given some years ahead of now.
std::pair<int, int> SeriesYears(std::string_view text) {
  constexpr int kOpenSeriesYears = 10;
  constexpr int kMostYears = 40;
  constexpr int kDaysPerYear = 366;
  constexpr int64_t kSecondsPerDay = 86400;
  const auto event = FindVSection(text, "VEVENT");
  const std::string_view block = event ? event->Inner : text;
  const int first = ToInt(getVCALString(block, "DTSTART").substr(0, 4));
  int last = std::max(first, ToInt(getVCALString(block, "DTEND").substr(0, 4)));
  const std::string rule = StripLineBreaks(getVCALString(block, "RRULE"));
  if (!rule.empty()) {
    const RRULETYPE parsed = ParseRRuleData(rule);
    if (const auto until = ReturnSubString(rule, "UNTIL=", ";", Case::Insensitive)) {
      last = std::max(last, ToInt(until->substr(0, 4)));
    } else if (parsed.Occurrences > 0) {
      // At most as far as the longest periods reach.
      constexpr int kPeriodDays[] = {1, 7, 31, 31, 366, 366, 366};
      const int64_t days = std::min<int64_t>(int64_t{parsed.Occurrences} * std::max(parsed.Interval, 1) *
                                                 kPeriodDays[std::clamp(static_cast<int>(parsed.Type), 0, 6)],
                                             int64_t{kMostYears} * kDaysPerYear);
      const auto start = ConvertGMTISOTimetoFILETIME(getVCALString(block, "DTSTART"));
      if (start) last = std::max(last, ToSystemTime(FILETIME_AddSeconds(*start, days * kSecondsPerDay)).Year);
    } else {
      last = std::max(first, ToSystemTime(Now()).Year) + kOpenSeriesYears;
    }
  }
  return {first, std::min(last, first + kMostYears)};
}

/// A change-over as the UTC instant at which the clocks change: they are read in the offset that ends there.
std::optional<FileTime> ChangeOverInUtc(const TQ_VCAL_TZ_SECTION& section, int year) {
  const auto wall_time = VCalendar_GetTZChangeOver(section, year);
  if (!wall_time) return std::nullopt;
  return FileTime_ApplyBias(*wall_time, -VCalendar_ConvertOffsetStringToLong(section.OffsetFrom));
}

std::string ZoneName(std::string_view zone_block, std::string_view section) {
  std::string name = ValueInSection(zone_block, section, "TZNAME");
  return name.empty() ? StripLineBreaks(getVCALString(zone_block, "TZID")) : name;
}

// A 1.0 device knows summer time only from DAYLIGHT lines, one for each year: without a line for the year of an
// instance it reads that instance in standard time.
std::vector<std::string> DaylightLines(std::string_view text, std::string_view zone_block) {
  const std::string offset = FormatOffsetWithColon(ValueInSection(zone_block, "DAYLIGHT", "TZOFFSETTO"));
  if (offset.empty()) return {"DAYLIGHT:FALSE;"};

  TQ_VCAL_TYPE context{.Text = std::string(text)};
  VCalendar_ParseTimeZoneInformation(context);
  const TQ_VCAL_TZ& zone = context.TZ;
  const std::string standard_name = ZoneName(zone_block, "STANDARD");
  const std::string daylight_name = ZoneName(zone_block, "DAYLIGHT");
  const auto [first, last] = SeriesYears(text);
  std::vector<std::string> lines;
  // South of the equator summer time starts late in the year and ends in the next.
  for (int year = first - 1; year <= last; ++year) {
    const auto begins = ChangeOverInUtc(zone.Daylight, year);
    auto ends = ChangeOverInUtc(zone.Standard, year);
    if (begins && ends && *ends < *begins) ends = ChangeOverInUtc(zone.Standard, year + 1);
    if (!begins || !ends || (year < first && ToSystemTime(*ends).Year < first)) continue;
    lines.push_back(Printf("DAYLIGHT:TRUE;%s;%sZ;%sZ;%s;%s", offset, FileTimeToGMTVCALTime(*begins),
                           FileTimeToGMTVCALTime(*ends), standard_name, daylight_name));
  }
  if (!lines.empty()) return lines;

  // A zone without yearly rules: the one change that its block names.
  const auto change = NextDaylightChange(zone);
  const std::string start = ValueInSection(zone_block, "DAYLIGHT", "DTSTART");
  const std::string name = StripLineBreaks(getVCALString(zone_block, "TZID"));
  return {Printf("DAYLIGHT:TRUE;%s;%s;%s;%s;%s", offset, start, change ? FileTimeToGMTVCALTime(*change) : start, name,
                 name)};
}

void DowngradeZone(std::string& text) {
  const auto zone = FindVSection(text, "VTIMEZONE");
  if (!zone) return;
  const std::string standard = FormatOffsetWithColon(ValueInSection(zone->Inner, "STANDARD", "TZOFFSETTO"));
  if (!standard.empty()) {
    const std::vector<std::string> daylight = DaylightLines(text, zone->Inner);
    InsertVCALLineBefore(text, "TZ:" + standard, "BEGIN:VEVENT");
    for (const std::string& line : daylight) InsertVCALLineBefore(text, line, "BEGIN:VEVENT");
  }
  RemoveVSection(text, "VTIMEZONE");
}

/// Date-times as 1.0 writes them: without parameters, local ones read in the text's TZ and DAYLIGHT.
std::string PlainTimes(std::string_view values) {
  const std::string unfolded = StripLineBreaks(values);
  std::vector<std::string> plain;
  for (const std::string_view value : SplitDelimitedString(unfolded, ',')) {
    const auto time = value.ends_with('Z') || value.size() <= 8 ? std::nullopt : ConvertGMTISOTimetoFILETIME(value);
    plain.push_back(time ? FileTimeToGMTVCALTime(*time) : std::string(value));
  }
  return stringVectorJoin(plain, ";");
}

/// Replaces the line of that name, parameters and all, by a plain one at the end of the block.
void WritePlainLine(std::string& block, std::string_view name, std::string_view new_name, std::string_view value) {
  RemoveVPropLine(block, name);
  if (!value.empty()) InsertVCALLineBefore(block, Concat(new_name, ":", value), "END:VEVENT");
}

// 1.0 has no RECURRENCE-ID: a moved or changed instance is taken out of the series, and goes as an event of its own
// that names the instance it stands for. The exclusions become one 1.0 EXDATE line.
void DowngradeExceptions(std::string& text) {
  std::vector<std::string> moved;
  for (const VSectionText& event : FindVSections(text, "VEVENT")) {
    if (const auto instance = GetVCALItem(event.Inner, "RECURRENCE-ID")) moved.push_back(PlainTimes(instance->Value));
  }
  const bool zoned = GetVCALItem(text, "TZ").has_value();
  text = EditVSectionBlocks(text, "VEVENT", [&](const VSectionText& event, std::string& block) {
    if (const auto instance = GetVCALItem(event.Inner, "RECURRENCE-ID")) {
      WritePlainLine(block, "RECURRENCE-ID", "X-RECURRENCE-ID", PlainTimes(instance->Value));
      for (const std::string_view name : {"DTSTART", "DTEND"}) {
        const auto item = GetVCALItem(block, name);
        if (zoned && item && !item->Attributes.empty()) WritePlainLine(block, name, name, PlainTimes(item->Value));
      }
    } else {
      std::vector<std::string> excluded = getVCALStrings(VCALPropertyFinder(event.Inner), "EXDATE");
      if (excluded.empty() && moved.empty()) return;
      RemoveVPropLines(block, "EXDATE");
      for (std::string& values : excluded) values = PlainTimes(values);
      excluded.insert(excluded.end(), moved.begin(), moved.end());
      InsertVCALLineBefore(block, Concat("EXDATE:", stringVectorJoin(excluded, ";")), "END:VEVENT");
    }
  });
}

/// Under a TZ property a local time has no parameters.
void DowngradeLocalTime(std::string& text, std::string_view name) {
  const auto event = FindVSection(text, "VEVENT");
  if (!event) return;
  std::string block(event->Whole);
  const auto item = GetVCALItem(block, name);
  const auto time = item && !Contains(item->Value, "Z") ? ConvertGMTISOTimetoFILETIME(item->Value) : std::nullopt;
  if (!time) return;

  if (item->Attributes.empty()) {
    ReplaceVCALPropertyValue(block, name, FileTimeToGMTVCALTime(*time));
  } else {
    RemoveVPropLine(block, name);
    InsertVCALLineBefore(block, Printf("%s:%s", name, FileTimeToGMTVCALTime(*time)), "END:VEVENT");
  }
  text.replace(event->Begin, event->Whole.size(), block);
}

void DowngradeTransparency(std::string& text) {
  const bool transparent = EqualsAnyNoCase(getVCALString(text, "TRANSP"), {"TRANSPARENT", "1"});
  ReplaceVCALPropertyValue(text, "TRANSP", transparent ? "1" : "0");
}

void DowngradeEventPriority(std::string& text) {
  const int priority = ToInt(getVCALString(text, "PRIORITY"));
  ReplaceVCALPropertyValue(text, "PRIORITY", priority > 5 ? "0" : priority >= 1 && priority <= 4 ? "2" : "1");
}

bool DowngradeRule(std::string& text) {
  return ReplaceVCALPropertyValue(text, "RRULE", ConvertRRuleV2ToV1(StripLineBreaks(getVCALString(text, "RRULE"))));
}

/// When an alarm goes off, in the same zone as the time it is counted from.
std::optional<std::string> AlarmTime(std::string_view text, const VCALItem& trigger) {
  std::string base = trigger.Value;
  int64_t seconds = 0;
  if (!ConvertVCALTimetoFILETIME(trigger.Value)) {
    base = getVCALString(text, ContainsNoCase(trigger.Attributes, "RELATED=END") ? "DTEND" : "DTSTART");
    seconds = GetISO8601Seconds(trigger.Value).value_or(-60 * std::abs(int64_t{ToInt(trigger.Value)}));
  }
  const auto time = ConvertVCALTimetoFILETIME(base);
  if (!time) return std::nullopt;
  return FileTimeToGMTVCALTime(FILETIME_AddSeconds(*time, seconds)) + (base.ends_with('Z') ? "Z" : "");
}

bool DowngradeAlarm(std::string& text) {
  const auto alarm = FindVSection(text, "VALARM");
  const auto trigger = alarm ? GetVCALItem(alarm->Inner, "TRIGGER") : std::nullopt;
  const auto time = trigger ? AlarmTime(text, *trigger) : std::nullopt;
  if (!time) return false;
  text.replace(alarm->Begin, alarm->Whole.size(), Concat("AALARM:", *time, kPlainAlarmFields, GetVLineEnding(text)));
  return true;
}

void UpgradeAlarm(std::string& event, std::string_view offset) {
  const VCALPropertyFinder finder(event);
  const VContentLine* line = finder.FindVCALProperty("AALARM");
  if (!line || !(ContainsNoCase(line->Text, "TYPE=") || line->Value.ends_with(kPlainAlarmFields))) return;

  const std::string start_text = getVCALString(finder, "DTSTART");
  if (start_text.ends_with('Z')) offset = {};
  const auto start = ConvertVCALTimetoFILETIME(start_text, offset);
  const auto alarm = ConvertVCALTimetoFILETIME(TerminateAtChar(line->Value, ';'), offset);
  if (!start || !alarm) return;

  const std::string trigger =
      Printf("TRIGGER:%sPT%dM", *alarm <= *start ? "-" : "", std::abs(FileTime_DiffInSecs(*start, *alarm)) / 60);
  const std::string_view lines[] = {"BEGIN:VALARM", trigger, "ACTION:DISPLAY", "DESCRIPTION:Reminder", "END:VALARM"};
  event.replace(line->Begin, line->Text.size(), stringVectorJoin(lines, GetVLineEnding(event)));
}

void UpgradeRule(std::string& component) {
  const VCALPropertyFinder finder(component);
  const std::string rule = StripLineBreaks(getVCALString(finder, "RRULE"));
  if (rule.empty() || ContainsNoCase(rule, "FREQ=")) return;
  const auto start = ConvertGMTISOTimetoFILETIME(getVCALString(finder, "DTSTART"));
  ReplaceVCALPropertyValue(component, "RRULE", ConvertRRuleV1ToV2(rule, start ? ToSystemTime(*start).Month : 0));
}

std::optional<std::string> ConvertTask(std::string_view text, std::string_view version) {
  if (text.empty()) return std::nullopt;
  std::string task(text);
  ReplaceVCALPropertyValue(task, "VERSION", version);
  for (const std::string_view name : {"DTSTART", "DUE"}) {
    if (IsNoDateText(getVCALString(task, name))) ReplaceVCALPropertyValue(task, name, "");
  }
  return task;
}

/// The section into which the clocks change at a 1.0 DAYLIGHT instant: a yearly rule on the n-th (or last) weekday.
TQ_VCAL_TZ_SECTION ChangeSection(FileTime instant, std::string_view from, std::string_view to) {
  const SystemTime wall = ToSystemTime(FileTime_ApplyBias(instant, TZOffsetToLocal(from)));
  const int week = wall.Day + 7 > DaysInMonth(wall.Year, wall.Month) ? kLastInstance : (wall.Day - 1) / 7 + 1;
  return {.Start = wall,
          .Rule = {.Type = RecurrenceType::YearlyNth,
                   .Interval = 1,
                   .Instance = week,
                   .DayOfWeekMask = GetDOWMaskFromDOW(wall.DayOfWeek),
                   .MonthOfYear = wall.Month},
          .OffsetFrom = FormatZoneOffset(TZOffsetToLocal(from)),
          .OffsetTo = FormatZoneOffset(TZOffsetToLocal(to))};
}

/// The zone of a 1.0 text's TZ and first DAYLIGHT line; nothing without summer time.
std::optional<TQ_VCAL_TZ> Version1Zone(std::string_view text) {
  const std::string standard = StripLineBreaks(getVCALString(text, "TZ"));
  const std::string daylight = StripLineBreaks(getVCALString(text, "DAYLIGHT"));
  const std::vector<std::string_view> fields = SplitDelimitedString(daylight, ';');
  if (standard.empty() || fields.size() < 4 || !EqualsNoCase(fields[0], "TRUE")) return std::nullopt;
  const auto begins = ConvertVCALTimetoFILETIME(fields[2], standard);
  const auto ends = ConvertVCALTimetoFILETIME(fields[3], fields[1]);
  if (!begins || !ends) return std::nullopt;
  // The name becomes a TZID parameter: one that a parameter cannot hold is not taken.
  const bool named = fields.size() > 4 && !fields[4].empty() && fields[4].find_first_of(":;,\"") == npos;
  const std::string name = named ? std::string(fields[4]) : "Unspecified";
  TQ_VCAL_TZ zone{.Name = StripLineBreaks(name),
                  .Standard = ChangeSection(*ends, fields[1], standard),
                  .Daylight = ChangeSection(*begins, standard, fields[1])};
  // The line's rule is read for every year, as the device reads it: its zone begins before any time of the text, and
  // not in the year of the line, which may be later than the time that it qualifies.
  constexpr int kZoneEpoch = 1970;
  zone.Standard.Start.Year = zone.Daylight.Start.Year = kZoneEpoch;
  return zone;
}

/// The times of a series on the zone's wall clock, as "TZID=name:time,time".
std::string OnWallClock(const TQ_VCAL_TZ& zone, std::string_view values) {
  const std::string listed = ReplaceCharacter(StripLineBreaks(values), ';', ',');  // 1.0 separates with ";"
  std::vector<std::string> local;
  for (const std::string_view value : SplitDelimitedString(listed, ',')) {
    const auto time = ConvertVCALTimetoFILETIME(value);
    if (!time || value.size() <= 8) {
      local.emplace_back(value);
    } else if (value.ends_with('Z')) {
      const int offset = VCalendar_GetApplicableOffset(zone, *time, TimeBasis::Utc);
      local.push_back(FileTimeToGMTVCALTime(FileTime_ApplyBias(*time, offset)));
    } else {
      local.push_back(FileTimeToGMTVCALTime(*time));
    }
  }
  return stringVectorJoin(local, ",");
}

/// Local times name the zone that they were read in; the UTC times of a series become local, since it repeats on
/// the wall clock.
void RewriteOnWallClock(std::string& block, const TQ_VCAL_TZ& zone, bool series) {
  constexpr std::string_view end = "END:VEVENT";
  for (const std::string_view name : {"DTSTART", "DTEND", "RECURRENCE-ID", "X-RECURRENCE-ID"}) {
    const auto item = GetVCALItem(block, name);
    if (!item || ContainsNoCase(item->Attributes, "TZID=") || StripLineBreaks(item->Value).size() <= 8) continue;
    if (!series && item->Value.ends_with('Z')) continue;
    RemoveVPropLine(block, name);
    InsertVCALLineBefore(block, Concat(name, ";TZID=", zone.Name, ":", OnWallClock(zone, item->Value)), end);
  }
  if (!series) return;
  std::vector<std::string> excluded = getVCALStrings(VCALPropertyFinder(block), "EXDATE");
  if (excluded.empty()) return;
  RemoveVPropLines(block, "EXDATE");
  for (const std::string& values : excluded) {
    InsertVCALLineBefore(block, Concat("EXDATE;TZID=", zone.Name, ":", OnWallClock(zone, values)), end);
  }
}

}  // namespace

std::string ConvertVersion1ZoneToVTimeZone(std::string_view text) {
  const auto zone = FindVSection(text, "VTIMEZONE") ? std::nullopt : Version1Zone(text);
  if (!zone) return std::string(text);
  std::string converted = EditVSectionBlocks(text, "VEVENT", [&](const VSectionText& event, std::string& block) {
    const bool series = GetVCALItem(event.Inner, "RRULE") || GetVCALItem(event.Inner, "X-RECURRENCE-ID");
    RewriteOnWallClock(block, *zone, series);
  });
  RemoveVPropLines(converted, "DAYLIGHT");
  RemoveVPropLine(converted, "TZ");
  const std::string zone_block = VCalendar_BuildVTimeZone(*zone);
  return InsertVCALLineBefore(converted, TrimRight(zone_block, "\r\n"), "BEGIN:VEVENT") ? converted : std::string(text);
}

std::optional<std::string> ConvertVCalendarToVersion2(std::string_view text) {
  DebugMessageByLevel(kConversionLogLevel, "Converting VCALENDAR to version 2.0 ...\n");
  if (!FindVSection(text, "VCALENDAR")) return std::nullopt;
  std::string converted(text);
  ReplaceVCALPropertyValue(converted, "VERSION", "2.0");
  DebugMessageByLevel(kConversionLogLevel, "Finished converting VCALENDAR to version 2.0\n");
  return converted;
}

std::optional<std::string> ConvertVCalendarToVersion1(std::string_view text) {
  DebugMessageByLevel(kConversionLogLevel, "Converting VCALENDAR to version 1.0 ...\n");
  if (!FindVSection(text, "VCALENDAR")) return std::nullopt;

  std::string converted(text);
  bool changed = ReplaceVCALPropertyValue(converted, "VERSION", "1.0");
  RemoveVPropLine(converted, "METHOD");
  DowngradeTransparency(converted);
  DowngradeZone(converted);
  if (GetVCALItem(converted, "TZ")) {
    DowngradeLocalTime(converted, "DTSTART");
    DowngradeLocalTime(converted, "DTEND");
  }
  DowngradeExceptions(converted);
  DowngradeEventPriority(converted);
  changed |= DowngradeRule(converted);
  changed |= DowngradeAlarm(converted);

  DebugMessageByLevel(kConversionLogLevel, "Finished converting VCALENDAR to version 1.0\n");
  // A text that was 1.0 all along must not have its priority mapped a second time.
  return changed ? converted : std::string(text);
}

std::optional<std::string> ConvertVTODOToVersion2(std::string_view text) { return ConvertTask(text, "2.0"); }

std::optional<std::string> ConvertVTODOToVersion1(std::string_view text) {
  auto task = ConvertTask(text, "1.0");
  if (!task) return std::nullopt;
  // High, normal and low; 0 is no priority at all, not a high one.
  const int priority = ToInt(getVCALString(*task, "PRIORITY"));
  if (priority == 0) {
    RemoveVPropLine(*task, "PRIORITY");
  } else {
    ReplaceVCALPropertyValue(*task, "PRIORITY", priority < 5 ? "1" : priority == 5 ? "2" : "3");
  }

  const std::string status = getVCALString(*task, "STATUS");
  for (const auto& [in_version_2, in_version_1] : kTaskStatusesInVersion1) {
    if (EqualsNoCase(status, in_version_2)) ReplaceVCALPropertyValue(*task, "STATUS", in_version_1);
  }
  return task;
}

std::string ConvertVCalendarRRule(std::string_view text) {
  return EditVSections(EditVSections(text, "VEVENT", UpgradeRule), "VTODO", UpgradeRule);
}

std::string ConvertVCalendarAlarm(std::string_view text) {
  const std::string offset = VCalendar_GetStandardOffset(text);
  return EditVSections(text, "VEVENT", [&offset](std::string& event) { UpgradeAlarm(event, offset); });
}

}  // namespace ombrelin
