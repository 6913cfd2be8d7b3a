#include "store/items/calendar/calendar_expansion.h"

#include <algorithm>
#include <map>

#include "formats/vdata/content_lines.h"
#include "foundation/dates.h"
#include "foundation/strings.h"
#include "store/items/calendar/event_instances.h"

namespace ombrelin {
namespace {

/// The lines of a series that an expanded occurrence no longer has, or has in a form of its own.
constexpr std::string_view kReplacedLines[] = {"RRULE",         "RDATE",   "EXRULE", "EXDATE",
                                               "RECURRENCE-ID", "DTSTART", "DTEND",  "DUE"};

bool IsReplaced(std::string_view name) {
  return std::ranges::any_of(kReplacedLines, [&](std::string_view replaced) { return EqualsNoCase(name, replaced); });
}

/// "DTSTART:..." for a time of an occurrence: UTC, or the date on the series' own clock for an all-day one.
std::string TimeLine(std::string_view name, FileTime time, const CalendarEvent& event) {
  if (!event.IsAllDay()) return Concat(name, ":", FileTimeToGMTVCALTime(time), "Z\r\n");
  const FileTime wall = FileTime_ApplyBias(time, VCalendar_GetApplicableOffset(event.Zone(), time, TimeBasis::Utc));
  return Concat(name, ";VALUE=DATE:", FileTimeToGMTVCALDate(wall), "\r\n");
}

/// A block's lines as each occurrence that it describes repeats them, without the series' times: `Before` up to where
/// the occurrence's own times go, the end of its top-level lines, and `After` from its first nested block (a VALARM,
/// say) through its END line.
struct CopiedLines {
  std::string Before;
  std::string After;
  bool HasEnd = false;  ///< whether the block states a DTEND
};

CopiedLines CopyLines(std::string_view component, const CalendarEvent& event) {
  std::string block = Concat("BEGIN:", component, "\r\n");
  for (const VContentLine& line : SplitVContentLines(event.Text())) {
    if (!Trim(line.Text).empty() && !IsReplaced(line.Name)) block.append(line.Text).append("\r\n");
  }
  const size_t first_nested = block.find("\r\nBEGIN:", component.size() + 6);
  const size_t times = first_nested == std::string::npos ? block.size() : first_nested + 2;
  return {.Before = block.substr(0, times),
          .After = Concat(std::string_view(block).substr(times), "END:", component, "\r\n"),
          .HasEnd = event.TimeOf("DTEND").has_value()};
}

/// The occurrence as a block of its own, after `blocks`.
void AppendExpandedBlock(std::string& blocks, const EventInstance& instance, const CopiedLines& lines) {
  const CalendarEvent& event = *instance.Event;
  blocks += lines.Before;
  if (event.Start()) blocks += TimeLine("DTSTART", instance.Start, event);
  if (lines.HasEnd) blocks += TimeLine("DTEND", instance.End, event);
  if (const auto due = InstanceDue(instance)) blocks += TimeLine("DUE", *due, event);
  if (instance.RecurrenceId) blocks += TimeLine("RECURRENCE-ID", *instance.RecurrenceId, event);
  blocks += lines.After;
}

}  // namespace

std::string ExpandCalendar(std::string calendar, std::string_view component, const TimeRange& range,
                           const TQ_VCAL_TZ& owner_zone) {
  const EventSeries series(std::move(calendar), component, owner_zone);
  const std::string_view text = series.Text();
  std::string blocks;
  if (series.HasStart()) {
    std::map<const CalendarEvent*, CopiedLines> copied;  // each block once, for all the occurrences it describes
    for (const EventInstance& instance : InstancesNearTimeRange(series, range)) {
      if (!SpanOverlapsTimeRange(range, instance.Start, instance.End)) continue;
      auto [lines, is_new] = copied.try_emplace(instance.Event);
      if (is_new) lines->second = CopyLines(component, *instance.Event);
      AppendExpandedBlock(blocks, instance, lines->second);
    }
  } else if (const auto master = FindVSection(text, component)) {
    blocks = std::string(master->Whole);  // a task without a start is no series, and is kept as it is
  }
  // The calendar's own lines, without its zones and blocks, around the occurrences.
  std::string expanded;
  size_t from = 0;
  std::vector<VSectionText> removed = FindVSections(text, component);
  std::ranges::copy(FindVSections(text, "VTIMEZONE"), std::back_inserter(removed));
  std::ranges::sort(removed, {}, &VSectionText::Begin);
  for (const VSectionText& block : removed) {
    if (block.Begin < from) continue;
    expanded += text.substr(from, block.Begin - from);
    from = block.End;
  }
  const size_t end = text.rfind("END:VCALENDAR");
  if (end == std::string_view::npos || end < from) return expanded.append(text.substr(from)).append(blocks);
  return expanded.append(text.substr(from, end - from)).append(blocks).append(text.substr(end));
}

std::string LimitRecurrenceSet(std::string calendar, std::string_view component, const TimeRange& range,
                               const TQ_VCAL_TZ& owner_zone) {
  const std::vector<size_t> hits = BlocksInTimeRange(calendar, component, range, owner_zone);
  const std::optional<std::string_view> master = FindMasterComponent(calendar, component);
  std::string limited;
  size_t from = 0;
  for (const VSectionText& block : FindVSections(calendar, component)) {
    const auto inner = static_cast<size_t>(block.Inner.data() - calendar.data());
    const bool is_master = master && master->data() == block.Inner.data();
    if (is_master || std::ranges::binary_search(hits, inner)) continue;
    limited += std::string_view(calendar).substr(from, block.Begin - from);
    from = block.End;
  }
  return limited.append(std::string_view(calendar).substr(from));
}

std::string LimitFreeBusySet(std::string_view calendar, const TimeRange& range) {
  std::string limited;
  int depth_in_busy = 0;
  for (const VContentLine& line : SplitVContentLines(calendar)) {
    const std::string_view whole = calendar.substr(line.Begin, line.End - line.Begin);
    if (EqualsNoCase(line.Name, "BEGIN") && EqualsNoCase(Trim(line.Value), "VFREEBUSY")) ++depth_in_busy;
    if (EqualsNoCase(line.Name, "END") && EqualsNoCase(Trim(line.Value), "VFREEBUSY")) --depth_in_busy;
    if (depth_in_busy <= 0 || !EqualsNoCase(line.Name, "FREEBUSY")) {
      limited += whole;
      continue;
    }
    std::string kept;
    const std::string periods = JoinVValue(line);
    for (const std::string_view period : SplitDelimitedString(periods, ',')) {
      const size_t slash = period.find('/');
      const auto start = ConvertVCALTimetoFILETIME(Trim(period.substr(0, slash)));
      if (!start || slash == std::string_view::npos) continue;
      const std::string_view rest = Trim(period.substr(slash + 1));
      auto end = ConvertVCALTimetoFILETIME(rest);
      if (!end) {
        if (const auto seconds = GetISO8601Seconds(rest)) end = FILETIME_AddSeconds(*start, *seconds);
      }
      if (end && SpanOverlapsTimeRange(range, *start, *end)) kept += Concat(kept.empty() ? "" : ",", period);
    }
    if (!kept.empty()) limited += Concat(line.NamePart(), ":", kept, "\r\n");
  }
  return limited;
}

}  // namespace ombrelin
