#include "store/items/calendar/time_range_match.h"

#include <algorithm>

#include "foundation/dates.h"
#include "foundation/strings.h"
#include "store/items/calendar/event_instances.h"
#include "store/items/calendar/item_recurrence.h"
#include "store/items/item_values.h"

namespace ombrelin {
namespace {

/// How far ahead a range without an end is searched for an occurrence.
constexpr int64_t kOpenEndDays = 3660;
/// Alarms go off around their occurrence: those this far from the range are looked at too.
constexpr int64_t kAlarmReachDays = 7;

/// The comparisons of the range's two ends; a missing end never excludes.
struct Bounds {
  const TimeRange& Range;

  bool StartsAtOrBefore(FileTime time) const { return !Range.Start || *Range.Start <= time; }
  bool StartsBefore(FileTime time) const { return !Range.Start || *Range.Start < time; }
  bool EndsAfter(FileTime time) const { return !Range.End || *Range.End > time; }
  bool EndsAtOrAfter(FileTime time) const { return !Range.End || *Range.End >= time; }
};

/// The table of calendar-query for tasks, on one occurrence.
bool TaskOverlaps(const Bounds& range, const EventInstance& instance) {
  const CalendarEvent& task = *instance.Event;
  const auto start = task.Start();
  const auto due = InstanceDue(instance);
  if (start && HasVCALProperty(task.Properties(), "DURATION")) {
    return range.StartsAtOrBefore(instance.End) &&
           (range.EndsAfter(instance.Start) || range.EndsAtOrAfter(instance.End));
  }
  if (start && due) {
    return (range.StartsBefore(*due) || range.StartsAtOrBefore(instance.Start)) &&
           (range.EndsAfter(instance.Start) || range.EndsAtOrAfter(*due));
  }
  if (start) return range.StartsAtOrBefore(instance.Start) && range.EndsAfter(instance.Start);
  if (due) return range.StartsBefore(*due) && range.EndsAtOrAfter(*due);
  const auto completed = ConvertVCALTimetoFILETIME(getVCALString(task.Properties(), "COMPLETED"));
  const auto created = ConvertVCALTimetoFILETIME(getVCALString(task.Properties(), "CREATED"));
  if (completed && created) {
    return (range.StartsAtOrBefore(*created) || range.StartsAtOrBefore(*completed)) &&
           (range.EndsAtOrAfter(*created) || range.EndsAtOrAfter(*completed));
  }
  if (completed) return range.StartsAtOrBefore(*completed) && range.EndsAtOrAfter(*completed);
  if (created) return range.EndsAfter(*created);
  return true;
}

/// The times at which one alarm of an occurrence goes off: its trigger and each repetition. A trigger relative to
/// the start of a task without one never goes off; one relative to its end goes by its due date.
std::vector<FileTime> AlarmTimes(std::string_view alarm, const EventInstance& instance, bool is_task) {
  const VCALPropertyFinder properties(alarm);
  const auto trigger = GetVCALItem(properties, "TRIGGER");
  if (!trigger) return {};
  std::optional<FileTime> first;
  if (const auto offset = GetISO8601Seconds(trigger->Value)) {
    const CalendarEvent& event = *instance.Event;
    const bool from_end = EqualsNoCase(GetVALAttribute(trigger->Attributes, "RELATED=").value_or(""), "END");
    std::optional<FileTime> base;
    if (!from_end) {
      if (event.Start()) base = instance.Start;
    } else if (!is_task || HasVCALProperty(event.Properties(), "DURATION")) {
      if (event.Start()) base = instance.End;
    } else {
      base = InstanceDue(instance);
    }
    if (base) first = FILETIME_AddSeconds(*base, *offset);
  } else {
    first = ConvertVCALTimetoFILETIME(trigger->Value);
  }
  if (!first) return {};
  std::vector<FileTime> times{*first};
  const int64_t every = GetISO8601Seconds(getVCALString(properties, "DURATION")).value_or(0);
  const int repeat = every > 0 ? atoi(getVCALString(properties, "REPEAT").c_str()) : 0;
  for (int count = 1; count <= repeat; ++count) times.push_back(FILETIME_AddSeconds(*first, count * every));
  return times;
}

/// The alarms of an occurrence that go off in the range, as their inner texts.
std::vector<std::string_view> AlarmsGoingOffIn(const Bounds& range, const EventInstance& instance, bool is_task) {
  std::vector<std::string_view> alarms;
  for (const VSectionText& alarm : FindVSections(instance.Event->Text(), "VALARM")) {
    for (const FileTime time : AlarmTimes(alarm.Inner, instance, is_task)) {
      if (range.StartsAtOrBefore(time) && range.EndsAfter(time)) {
        alarms.push_back(alarm.Inner);
        break;
      }
    }
  }
  return alarms;
}

/// Whether one occurrence lies in the range as the table of its kind says.
bool InstanceOverlaps(const Bounds& range, const EventInstance& instance, bool is_task) {
  return is_task ? TaskOverlaps(range, instance) : SpanOverlapsTimeRange(range.Range, instance.Start, instance.End);
}

/// An appointment that happens once is decided from its row, so that most files need not be read.
std::optional<bool> DecideFromRow(const IndexItem& item, const Bounds& range) {
  const std::optional<RowSpan> span = SingleOccurrenceSpan(item);
  if (!span) return std::nullopt;
  return SpanOverlapsTimeRange(range.Range, span->First, span->Last);
}

}  // namespace

std::optional<RowSpan> SingleOccurrenceSpan(const IndexItem& item) {
  if (!IsSingleOccurrenceRow(item)) return std::nullopt;
  const auto start = StoreItem_GetTime(item, "PR_START_DATE");
  const auto end = StoreItem_GetTime(item, "PR_END_DATE");
  if (!start && !end) return std::nullopt;
  const FileTime first = start.value_or(*end);
  return RowSpan{first, std::max(first, end.value_or(first))};
}

bool SpanOverlapsTimeRange(const TimeRange& range, FileTime start, FileTime end) {
  const Bounds bounds{range};
  const bool begins_in_time = end > start ? bounds.StartsBefore(end) : bounds.StartsAtOrBefore(start);
  return begins_in_time && bounds.EndsAfter(start);
}

std::vector<EventInstance> InstancesNearTimeRange(const EventSeries& series, const TimeRange& range) {
  if (!series.HasStart()) return {{.Event = &series.Master()}};
  const int64_t reach = range.Alarms ? kAlarmReachDays * kSecondsPerDay : 0;
  const FileTime from = FILETIME_AddSeconds(range.Start.value_or(*series.Master().Start()), -reach);
  const FileTime to =
      range.End ? FILETIME_AddSeconds(*range.End, reach)
                : FILETIME_AddSeconds(std::max(from, *series.Master().Start()), kOpenEndDays * kSecondsPerDay);
  return series.InstancesNear(from, to);
}

bool ItemOverlapsTimeRange(const IndexItem& item, bool is_task, const TimeRange& range, const TQ_VCAL_TZ& owner_zone) {
  if (!range.Start && !range.End) return true;
  const Bounds bounds{range};
  if (!is_task && !range.Alarms) {
    if (const auto decided = DecideFromRow(item, bounds)) return *decided;
  }
  const std::string_view component = is_task ? "VTODO" : "VEVENT";
  return !BlocksInTimeRange(ItemCalendarText(item, component), component, range, owner_zone).empty();
}

std::vector<size_t> BlocksInTimeRange(std::string calendar, std::string_view component, const TimeRange& range,
                                      const TQ_VCAL_TZ& owner_zone) {
  const bool is_task = EqualsNoCase(component, "VTODO");
  const EventSeries series(std::move(calendar), component, owner_zone);
  const std::string_view text = series.Text();
  const auto offset = [&](std::string_view inner) { return static_cast<size_t>(inner.data() - text.data()); };
  if (!series.HasStart() && !is_task && !range.Alarms) return {};  // an event without a start is at no time
  std::vector<size_t> blocks;
  const Bounds bounds{range};
  for (const EventInstance& instance : InstancesNearTimeRange(series, range)) {
    if (range.Alarms) {
      for (const std::string_view alarm : AlarmsGoingOffIn(bounds, instance, is_task)) blocks.push_back(offset(alarm));
    } else if (InstanceOverlaps(bounds, instance, is_task)) {
      blocks.push_back(offset(instance.Event->Text()));
    }
  }
  std::ranges::sort(blocks);
  const auto [duplicates, end] = std::ranges::unique(blocks);
  blocks.erase(duplicates, end);
  return blocks;
}

}  // namespace ombrelin
