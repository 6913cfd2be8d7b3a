// A series and the instances that it moves, as a SyncML device holds them: the series as one item, and each moved
// instance as an item of its own. Devices that keep one event to an item merge a second block into the first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/vdata/property_finder.h"

namespace ombrelin {

/// The line of the inner text of a VEVENT that names the occurrence of a series that it overrides: its RECURRENCE-ID,
/// or the X-RECURRENCE-ID that a 1.0 text gives it instead. Nothing for an event that overrides none.
std::optional<VCALItem> RecurrenceIdOf(std::string_view event);

/// Whether the inner text of a VEVENT stands for one occurrence of a series: it has a recurrence id.
bool OverridesOccurrence(std::string_view event);

/// The name of each event of the text that overrides an occurrence, in the order of their blocks: the letters and
/// digits of its recurrence id, so that it can stand in an item's id.
std::vector<std::string> MovedInstanceKeys(std::string_view calendar);

/// The same for the inner text of one VEVENT; nothing when it overrides no occurrence.
std::optional<std::string> MovedInstanceKey(std::string_view event);

/// The text with a UID line in each event that has none: items apart are tied to their series by it alone.
std::string WithEventUids(std::string_view calendar, std::string_view uid);

/// Which events of a calendar text one item of a device holds.
struct EventPart {
  enum class Kind { All, Series, Moved };
  Kind Holds = Kind::All;
  size_t Moved = 0;  ///< For Moved: the position among the events that override an occurrence.
};

/// The text with only the events of that part; the rest of the text (zones, tasks) stays. A series part of a text
/// that holds no series is the whole text. Nothing when the part is a moved instance that the text does not hold.
std::optional<std::string> EventsOfPart(std::string_view calendar, EventPart part);

}  // namespace ombrelin
