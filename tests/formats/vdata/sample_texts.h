// Lets tests write their texts as raw strings.
#pragma once

#include <string>
#include <string_view>

#include "foundation/strings.h"

namespace ombrelin {

/// The text with CR LF line endings and without its first line break.
inline std::string CrLf(std::string_view text) {
  return StringReplaceAll(text.substr(text.starts_with('\n') ? 1 : 0), "\n", "\r\n");
}

inline constexpr std::string_view kBerlinEvent = R"(
BEGIN:VCALENDAR
VERSION:2.0
METHOD:PUBLISH
BEGIN:VTIMEZONE
TZID:Berlin
BEGIN:STANDARD
DTSTART:19701025T030000
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:19700329T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
END:DAYLIGHT
END:VTIMEZONE
BEGIN:VEVENT
DTSTART;TZID=Berlin:20240702T100000
DTEND;TZID=Berlin:20240702T110000
SUMMARY:Not RRULE:D1 nor METHOD:X
TRANSP:TRANSPARENT
PRIORITY:3
RRULE:FREQ=WEEKLY;INTERVAL=2;
 BYDAY=TU,TH;COUNT=6
BEGIN:VALARM
TRIGGER:-PT1H30M
DESCRIPTION:Reminder
END:VALARM
END:VEVENT
END:VCALENDAR
)";

}  // namespace ombrelin
