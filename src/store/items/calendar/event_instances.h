// The occurrences of one series: its rule, its extra dates, its exceptions and the occurrences that it overrides.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/index/index_item.h"
#include "store/items/calendar/event_times.h"

namespace ombrelin {

/// The item's stored calendar text where it holds a `component` ("VEVENT" or "VTODO"), else one made from its row.
std::string ItemCalendarText(const IndexItem& item, std::string_view component);

/// One occurrence, in UTC. `Event` is the block that describes it: the series, or the override that replaced it.
struct EventInstance {
  const CalendarEvent* Event = nullptr;
  FileTime Start{};
  FileTime End{};
  /// The start that the series' rule or dates give the occurrence, before an override moved it; an override's own
  /// RECURRENCE-ID. Nothing for a block that is no occurrence of a series.
  std::optional<FileTime> RecurrenceId{};
};

/// The DUE of an occurrence: its block's, moved as far as the occurrence is from the block's start where it has one.
std::optional<FileTime> InstanceDue(const EventInstance& instance);

/// The first series of VEVENT or VTODO blocks of a calendar text and its overrides. The zone must outlive it.
class EventSeries {
 public:
  /// `component` is "VEVENT" or "VTODO". `owner_zone` serves where the calendar names no zone.
  EventSeries(std::string calendar, std::string_view component, const TQ_VCAL_TZ& owner_zone);
  EventSeries(const EventSeries&) = delete;  // its blocks point into its own texts
  EventSeries& operator=(const EventSeries&) = delete;

  /// False when the text holds no such block, or its series has no start.
  bool HasStart() const;

  /// The block of the series itself.
  const CalendarEvent& Master() const { return *master_; }

  /// The calendar text that the blocks point into.
  std::string_view Text() const { return calendar_; }

  /// Every occurrence that may touch the range from `from` to `to`, ordered by start: those of the rule and of RDATE
  /// that neither EXDATE nor an override names, and the overrides themselves. An override whose RECURRENCE-ID has
  /// RANGE=THISANDFUTURE also moves, and describes, every later occurrence of the rule, by as much as it moves its
  /// own. A few just outside the range come too, as no wall clock is more than a day from UTC: the caller compares.
  std::vector<EventInstance> InstancesNear(FileTime from, FileTime to) const;

 private:
  std::vector<FileTime> RuleStarts(FileTime from, FileTime to) const;
  EventInstance InstanceAt(const CalendarEvent& event, FileTime start) const;

  std::string calendar_;
  std::string zones_;
  std::unique_ptr<CalendarEvent> master_;
  std::vector<std::unique_ptr<CalendarEvent>> overrides_;
};

}  // namespace ombrelin
