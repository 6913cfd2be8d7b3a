#include "store/items/calendar/event_instances.h"

#include <algorithm>
#include <cstdlib>

#include "formats/vdata/recurrence_rule_v1.h"
#include "foundation/dates.h"
#include "foundation/strings.h"
#include "store/items/calendar/appointment_properties.h"
#include "store/items/calendar/occurrences.h"
#include "store/items/calendar/task_text.h"
#include "store/items/item_values.h"

namespace ombrelin {
namespace {

/// What is left has the zones, and is short however many overrides there are.
std::string WithoutBlocks(std::string_view calendar, std::string_view component) {
  std::string rest;
  size_t from = 0;
  for (const VSectionText& block : FindVSections(calendar, component)) {
    rest += calendar.substr(from, block.Begin - from);
    from = block.End;
  }
  return rest.append(calendar.substr(from));
}

/// Whether an override's RECURRENCE-ID says that it changes every later occurrence too.
bool MovesTheFuture(const CalendarEvent& changed) {
  const auto named = GetVCALItem(changed.Properties(), "RECURRENCE-ID");
  return named && EqualsNoCase(GetVALAttribute(named->Attributes, "RANGE=").value_or(""), "THISANDFUTURE");
}

FileTime WallClockToUtc(const TQ_VCAL_TZ& zone, FileTime time) {
  return FileTime_ApplyBias(time, -VCalendar_GetApplicableOffset(zone, time, TimeBasis::WallClock));
}

/// A start in the form of CalendarEvent::Start as an instant: an all-day one is midnight on the wall clock.
FileTime InUtc(const CalendarEvent& series, FileTime start) {
  return series.IsAllDay() ? WallClockToUtc(series.Zone(), start) : start;
}

}  // namespace

std::string ItemCalendarText(const IndexItem& item, std::string_view component) {
  std::string text = StoreItem_GetText(item, "PR_BNP_vCalendar").value_or("");
  if (FindVSection(text, component)) return text;
  if (component == "VTODO") return GenerateVToDoFromStoreItemProps(item);
  return GenerateVEVENTFromStoreItemProps(item).value_or("");
}

std::optional<FileTime> InstanceDue(const EventInstance& instance) {
  const CalendarEvent& event = *instance.Event;
  const auto due = event.TimeOf("DUE");
  if (!due || !event.Start()) return due;
  return FILETIME_AddSeconds(*due, FileTime_DiffInSecs(*event.Start(), instance.Start));
}

EventSeries::EventSeries(std::string calendar, std::string_view component, const TQ_VCAL_TZ& owner_zone)
    : calendar_(std::move(calendar)), zones_(WithoutBlocks(calendar_, component)) {
  const std::string_view master = FindMasterComponent(calendar_, component).value_or("");
  master_ = std::make_unique<CalendarEvent>(zones_, master, owner_zone);
  for (const VSectionText& block : FindVSections(calendar_, component)) {
    if (block.Inner.data() != master.data())
      overrides_.push_back(std::make_unique<CalendarEvent>(zones_, block.Inner, owner_zone));
  }
}

bool EventSeries::HasStart() const { return master_->Start().has_value(); }

std::vector<EventInstance> EventSeries::InstancesNear(FileTime from, FileTime to) const {
  // An override that moves the rest of the series, from the occurrence that it names on.
  struct FutureShift {
    FileTime From{};
    const CalendarEvent* Event = nullptr;
    int64_t Seconds = 0;
  };
  std::vector<EventInstance> instances;
  std::vector<FutureShift> shifts;
  std::vector<FileTime> replaced = master_->OccurrencesNamedBy(*master_, "EXDATE");
  for (const auto& changed : overrides_) {
    const std::vector<FileTime> named = master_->OccurrencesNamedBy(*changed, "RECURRENCE-ID");
    std::ranges::copy(named, std::back_inserter(replaced));
    if (!changed->Start()) continue;
    instances.push_back(InstanceAt(*changed, *changed->Start()));
    if (named.empty()) continue;
    instances.back().RecurrenceId = InUtc(*master_, named.front());
    if (MovesTheFuture(*changed)) {
      shifts.push_back({named.front(), changed.get(), FileTime_DiffInSecs(named.front(), *changed->Start())});
    }
  }
  if (HasStart()) {
    std::ranges::sort(replaced);
    std::ranges::sort(shifts, {}, &FutureShift::From);
    int64_t reach = 0;
    for (const FutureShift& shift : shifts) reach = std::max(reach, std::abs(shift.Seconds));
    std::vector<FileTime> starts = RuleStarts(FILETIME_AddSeconds(from, -reach), FILETIME_AddSeconds(to, reach));
    std::ranges::copy(master_->OccurrencesNamedBy(*master_, "RDATE"), std::back_inserter(starts));
    std::ranges::sort(starts);
    const auto [duplicates, end] = std::ranges::unique(starts);
    starts.erase(duplicates, end);
    const bool recurs = starts.size() > 1 || HasVCALProperty(master_->Properties(), "RRULE");
    for (const FileTime start : starts) {
      if (std::ranges::binary_search(replaced, start)) continue;
      // The latest of the overrides that move the series from before this occurrence describes it.
      const auto after = std::ranges::upper_bound(shifts, start, {}, &FutureShift::From);
      if (after == shifts.begin()) {
        instances.push_back(InstanceAt(*master_, start));
      } else {
        const FutureShift& shift = *std::prev(after);
        instances.push_back(InstanceAt(*shift.Event, FILETIME_AddSeconds(start, shift.Seconds)));
      }
      if (recurs || !overrides_.empty()) instances.back().RecurrenceId = InUtc(*master_, start);
    }
  }
  std::ranges::stable_sort(instances, {}, &EventInstance::Start);
  return instances;
}

/// The starts of the rule near the range, in the form of the series' own start.
std::vector<FileTime> EventSeries::RuleStarts(FileTime from, FileTime to) const {
  const CalendarEvent& event = *master_;
  const FileTime first = *event.Start();
  const std::string text = getVCALString(event.Properties(), "RRULE");
  if (text.empty()) return {first};

  // No wall clock is more than a day from UTC.
  const FileTime earliest = FILETIME_AddSeconds(from, -kSecondsPerDay - FileTime_DiffInSecs(first, *event.End()));
  const FileTime latest = FILETIME_AddSeconds(to, kSecondsPerDay);
  const TQ_VCAL_TZ zone = event.IsAllDay() || event.RecursInUtc() ? TQ_VCAL_TZ{} : event.Zone();
  const FileTime wall_start = FileTime_ApplyBias(first, VCalendar_GetApplicableOffset(zone, first, TimeBasis::Utc));
  const RRULETYPE rule = ParseAnyRRule(text, ToSystemTime(wall_start));

  std::vector<FileTime> starts;
  for (const FileTime wall : ListOccurrences(rule, wall_start, earliest, latest)) {
    const FileTime start = WallClockToUtc(zone, wall);
    // An UNTIL without "Z" is UTC from some writers and local from others.
    const FileTime compared = Contains(text, "Z") ? start : std::min(start, wall);
    if (IsEmptyModificationDate(rule.EndDate) || compared <= rule.EndDate) starts.push_back(start);
  }
  return starts;
}

/// An all-day occurrence begins and ends at midnight on its zone's clocks.
EventInstance EventSeries::InstanceAt(const CalendarEvent& event, FileTime start) const {
  FileTime end = FILETIME_AddSeconds(start, FileTime_DiffInSecs(*event.Start(), event.End().value_or(*event.Start())));
  if (event.IsAllDay()) {
    start = WallClockToUtc(event.Zone(), start);
    end = WallClockToUtc(event.Zone(), end);
  }
  return {.Event = &event, .Start = start, .End = end};
}

}  // namespace ombrelin
