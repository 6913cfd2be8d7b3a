// Converts calendar texts between vCalendar 1.0 and iCalendar 2.0. What cannot be read is left as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The text marked as version 2.0; rules and alarms are the caller's to convert. Nothing without a VCALENDAR block.
std::optional<std::string> ConvertVCalendarToVersion2(std::string_view text);

/// An event in 1.0 form: TZ and DAYLIGHT for its VTIMEZONE, AALARM for its first VALARM, and the 1.0 rule, TRANSP
/// and PRIORITY. Nothing without a VCALENDAR block.
std::optional<std::string> ConvertVCalendarToVersion1(std::string_view text);

/// A task marked as version 2.0, the store's no-date time blanked. Nothing for an empty text.
std::optional<std::string> ConvertVTODOToVersion2(std::string_view text);

/// The same for version 1.0, with its PRIORITY and STATUS values.
std::optional<std::string> ConvertVTODOToVersion1(std::string_view text);

/// A 1.0 text whose TZ and DAYLIGHT lines say where its device's wall clock is, with those lines as a VTIMEZONE and
/// the times of its series' events on that zone's wall clock, so that each instance stays at its time across summer
/// time. Any other text as it is.
std::string ConvertVersion1ZoneToVTimeZone(std::string_view text);

/// The text with the 1.0 RRULE of each event and task as a 2.0 rule.
std::string ConvertVCalendarRRule(std::string_view text);

/// The text with each event's AALARM as a VALARM block. Only an alarm with a "TYPE=" parameter, or one that
/// ConvertVCalendarToVersion1 wrote, is converted.
std::string ConvertVCalendarAlarm(std::string_view text);

}  // namespace ombrelin
