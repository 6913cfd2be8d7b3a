// A calendar text cut down to a time range, as a calendar-data element with expand or a limit asks for it.
#pragma once

#include <string>
#include <string_view>

#include "formats/vdata/time_zone.h"
#include "store/items/calendar/time_range_match.h"

namespace ombrelin {

/// The occurrences of the first series of `component` blocks ("VEVENT", "VTODO") that lie in the range, each as a
/// block of its own in UTC: DTSTART, DTEND and DUE written in UTC (an all-day one keeps its dates), RECURRENCE-ID
/// naming the occurrence of a series, and no RRULE, RDATE, EXRULE or EXDATE. Its zones are left out, as nothing
/// refers to them. The text's other lines stay as they are.
std::string ExpandCalendar(std::string calendar, std::string_view component, const TimeRange& range,
                           const TQ_VCAL_TZ& owner_zone);

/// The text without the overrides of its series that change no occurrence in the range. The series itself stays.
std::string LimitRecurrenceSet(std::string calendar, std::string_view component, const TimeRange& range,
                               const TQ_VCAL_TZ& owner_zone);

/// The text with the busy periods of its VFREEBUSY blocks (FREEBUSY lines) cut to those that overlap the range; a
/// line left without one is dropped.
std::string LimitFreeBusySet(std::string_view calendar, const TimeRange& range);

}  // namespace ombrelin
