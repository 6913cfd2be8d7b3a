// When an event takes place, in the zone that its text or its owner's mailbox gives.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "formats/vdata/calendar_context.h"
#include "formats/vdata/property_finder.h"

namespace ombrelin {

/// One VEVENT of a calendar text. The texts and the zone that it is given must outlive it.
class CalendarEvent {
 public:
  /// `event` is the block's inner text. `owner_zone` serves where the calendar names no zone; it may be unknown.
  CalendarEvent(std::string_view calendar, std::string_view event, const TQ_VCAL_TZ& owner_zone);

  std::string_view Text() const { return text_; }
  const VCALPropertyFinder& Properties() const { return properties_; }

  bool IsAllDay() const { return all_day_; }

  /// In UTC; for an all-day event, midnight on the wall clock. Nothing when DTSTART is missing or no date.
  std::optional<FileTime> Start() const { return start_; }

  /// The same for the end. With neither DTEND nor DURATION, an all-day event lasts a day and any other no time.
  std::optional<FileTime> End() const { return end_; }

  /// A property's time in the form of Start; nothing when it is missing or no date.
  std::optional<FileTime> TimeOf(std::string_view property) const;

  /// The zone in which a property's local times are meant.
  TQ_VCAL_TZ ZoneOf(std::string_view property) const;

  /// The zone of DTSTART.
  const TQ_VCAL_TZ& Zone() const { return zone_; }

  /// The occurrences of this series that a property of `holder` names, such as its own EXDATE or an override's
  /// RECURRENCE-ID, in the form of Start. A bare date stands for the occurrence on that day.
  std::vector<FileTime> OccurrencesNamedBy(const CalendarEvent& holder, std::string_view property) const;

  /// Whether the rule's days are UTC days and not those of Zone: an iCalendar rule follows its start, while a
  /// vCalendar one always means local days.
  bool RecursInUtc() const;

 private:
  bool DecideAllDay(std::string_view start) const;
  std::optional<FileTime> ReadTime(std::string_view value, const TQ_VCAL_TZ& zone) const;
  std::optional<FileTime> ReadEnd() const;

  std::string_view calendar_;
  std::string_view text_;
  const TQ_VCAL_TZ& owner_zone_;
  VCALPropertyFinder properties_;
  TQ_VCAL_TZ zone_;
  bool all_day_ = false;
  std::optional<FileTime> start_;
  std::optional<FileTime> end_;
};

/// The inner text of the first block of that name that overrides no occurrence, else of the first; nothing when
/// there is none.
std::optional<std::string_view> FindMasterComponent(std::string_view calendar, std::string_view name);

}  // namespace ombrelin
