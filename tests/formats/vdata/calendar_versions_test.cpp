/*
 * Tests the conversion of calendar text between version 1.0 and version 2.0: events, series with
 * their exceptions, time zones, alarms and tasks. Going to 1.0 takes one call, while the way back
 * is split into steps that callers chain, for the version, the recurrence rule and the alarm.
 * Converters that can refuse a text return an optional. Results are compared with CRLF line ends,
 * so the literals go through CrLf first.
 */
#include "formats/vdata/calendar_versions.h"

#include <gmock/gmock.h>

#include "formats/vdata/property_finder.h"
#include "foundation/strings.h"
#include "sample_texts.h"

namespace ombrelin {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The lines come without a final line end, since the helper adds one before END.
std::string Calendar(std::string_view component, std::string_view lines) {
  return CrLf(
      Concat("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:", component, "\n", lines, "\nEND:", component, "\nEND:VCALENDAR\n"));
}

TEST(CalendarVersions, AnEventGoesToVersion1AndBack) {
  const std::string old = ConvertVCalendarToVersion1(CrLf(kBerlinEvent)).value();
  // The rule turns into W2 for every second week and #6 for six occurrences. The alarm becomes a
  // point in time: 90 minutes before 10:00 is 08:30. The summary contains text that looks like
  // properties and must stay untouched.
  EXPECT_EQ(old, CrLf(R"(
BEGIN:VCALENDAR
VERSION:1.0
TZ:+01:00
DAYLIGHT:TRUE;+02:00;20240331T010000Z;20241027T010000Z;Berlin;Berlin
BEGIN:VEVENT
SUMMARY:Not RRULE:D1 nor METHOD:X
TRANSP:1
PRIORITY:2
RRULE:W2 TU TH #6
AALARM:20240702T083000;;0;
DTSTART:20240702T100000
DTEND:20240702T110000
END:VEVENT
END:VCALENDAR
)"));
  // Text that is already version 1.0 passes through unchanged.
  EXPECT_EQ(ConvertVCalendarToVersion1(old), old);

  // ConvertVCalendarToVersion2 leaves the rule and the alarm to the two outer calls. The trigger
  // is worked out from AALARM and DTSTART again, which gives back the 90 minutes.
  const std::string again = ConvertVCalendarAlarm(ConvertVCalendarRRule(ConvertVCalendarToVersion2(old).value()));
  EXPECT_EQ(getVCALString(again, "VERSION"), "2.0");
  EXPECT_THAT(again, HasSubstr(CrLf(R"(
SUMMARY:Not RRULE:D1 nor METHOD:X
TRANSP:1
PRIORITY:2
RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=6;BYDAY=TU,TH;WKST=SU
BEGIN:VALARM
TRIGGER:-PT90M
ACTION:DISPLAY
DESCRIPTION:Reminder
END:VALARM
DTSTART)")));
  // Text that holds no calendar is refused.
  EXPECT_FALSE(ConvertVCalendarToVersion1("BEGIN:VCARD\r\nEND:VCARD\r\n"));
}

// A 1.0 device reads summer time only in the years that DAYLIGHT lines name, and knows no RECURRENCE-ID.
TEST(CalendarVersions, ASeriesGoesToVersion1WithEachOfItsSummersAndItsExceptions) {
  // Cuts the zone out of the sample, from its BEGIN line up to the event.
  const std::string zone(kBerlinEvent.substr(kBerlinEvent.find("BEGIN:VTIMEZONE"),
                                             kBerlinEvent.find("BEGIN:VEVENT") - kBerlinEvent.find("BEGIN:VTIMEZONE")));
  // Starts in the winter of 2030 and ends in the summer of 2031. Its excluded dates are spread
  // over two lines, one in local time and one in UTC.
  const std::string series = CrLf(Concat("BEGIN:VCALENDAR\nVERSION:2.0\n", zone, R"(BEGIN:VEVENT
UID:s
DTSTART;TZID=Berlin:20301230T090000
DTEND;TZID=Berlin:20301230T100000
RRULE:FREQ=WEEKLY;UNTIL=20310630T000000Z
EXDATE;TZID=Berlin:20310106T090000,20310113T090000
EXDATE:20310120T080000Z
END:VEVENT
BEGIN:VEVENT
UID:s
RECURRENCE-ID;TZID=Berlin:20310407T090000
DTSTART;TZID=Berlin:20310407T110000
DTEND;TZID=Berlin:20310407T120000
END:VEVENT
END:VCALENDAR
)"));
  // Both years touched by the series get a DAYLIGHT line. The excluded dates are gathered in one
  // line, each in its own notation. The moved date, 7 April at 09:00, joins them, or a device
  // would show that occurrence next to its replacement at 11:00.
  EXPECT_EQ(ConvertVCalendarToVersion1(series).value(), CrLf(R"(BEGIN:VCALENDAR
VERSION:1.0
TZ:+01:00
DAYLIGHT:TRUE;+02:00;20300331T010000Z;20301027T010000Z;Berlin;Berlin
DAYLIGHT:TRUE;+02:00;20310330T010000Z;20311026T010000Z;Berlin;Berlin
BEGIN:VEVENT
UID:s
RRULE:W1 20310630T000000Z
DTSTART:20301230T090000
DTEND:20301230T100000
EXDATE:20310106T090000;20310113T090000;20310120T080000Z;20310407T090000
END:VEVENT
BEGIN:VEVENT
UID:s
X-RECURRENCE-ID:20310407T090000
DTSTART:20310407T110000
DTEND:20310407T120000
END:VEVENT
END:VCALENDAR
)"));
}

// A 1.0 device writes a series in UTC under the lines that say where its wall clock is. The zone that they make
// holds for every year: the series begins before the line's summer time does.
TEST(CalendarVersions, ASeriesFromVersion1KeepsItsWallClock) {
  // The first date is in winter and the excluded ones are in summer: 08:00Z at +01:00 and 07:00Z
  // at +02:00 are both 09:00 on the wall clock.
  const std::string series = CrLf(R"(BEGIN:VCALENDAR
VERSION:1.0
TZ:+01:00
DAYLIGHT:TRUE;+02;20300331T010000Z;20301027T010000Z;MEZ;MESZ
BEGIN:VEVENT
UID:s
DTSTART:20300318T080000Z
RRULE:W1 MO 20300422T070000Z
EXDATE:20300401T070000Z;20300408T070000Z
DTEND:20300318T090000Z
END:VEVENT
BEGIN:VEVENT
UID:once
DTSTART:20300318T080000Z
END:VEVENT
BEGIN:VEVENT
UID:local
DTSTART:20300701T090000
END:VEVENT
END:VCALENDAR
)");
  // 31 March and 27 October 2030 are the last Sundays of their months, hence BYDAY=-1SU. Both
  // changes come at 01:00Z, which is 02:00 by the winter clock and 03:00 by the summer clock. The
  // end of the rule stays in UTC. The single event in UTC needs no zone, but the one in local time
  // gets it, as the TZ line that gave it meaning is gone.
  EXPECT_EQ(ConvertVersion1ZoneToVTimeZone(series), CrLf(R"(BEGIN:VCALENDAR
VERSION:1.0
BEGIN:VTIMEZONE
TZID:MEZ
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
UID:s
RRULE:W1 MO 20300422T070000Z
DTSTART;TZID=MEZ:20300318T090000
DTEND;TZID=MEZ:20300318T100000
EXDATE;TZID=MEZ:20300401T090000,20300408T090000
END:VEVENT
BEGIN:VEVENT
UID:once
DTSTART:20300318T080000Z
END:VEVENT
BEGIN:VEVENT
UID:local
DTSTART;TZID=MEZ:20300701T090000
END:VEVENT
END:VCALENDAR
)"));
  // A version 2.0 calendar is returned as it came.
  EXPECT_EQ(ConvertVersion1ZoneToVTimeZone(CrLf(kBerlinEvent)), CrLf(kBerlinEvent));
}

TEST(CalendarVersions, ReadsEveryKindOfTrigger) {
  // The event runs from 10:00 to 12:00. A bare number means minutes before the start, so 10 gives
  // 09:50. RELATED=END counts from the end, so one hour before it is 11:00. A date and time is
  // taken as it stands.
  const std::pair<const char*, const char*> cases[] = {
      {":-PT15M", "20240702T094500Z;;0;"},
      {":-P1D", "20240701T100000Z;;0;"},
      {":PT5M", "20240702T100500Z;;0;"},
      {":10", "20240702T095000Z;;0;"},
      {";RELATED=END:-PT1H", "20240702T110000Z;;0;"},
      {";VALUE=DATE-TIME:20240101T000000Z", "20240101T000000Z;;0;"},
  };
  for (const auto& [trigger, alarm] : cases) {
    const std::string text = Calendar(
        "VEVENT",
        Concat("DTSTART:20240702T100000Z\nDTEND:20240702T120000Z\nBEGIN:VALARM\nTRIGGER", trigger, "\nEND:VALARM"));
    EXPECT_EQ(getVCALString(ConvertVCalendarToVersion1(text).value(), "AALARM"), alarm) << trigger;
  }
}

TEST(CalendarVersions, ConvertsOnlyAlarmsItCanRead) {
  const auto convert = [](std::string_view alarm) {
    // The TZ line gives the local start its place in UTC, which an alarm in UTC has to be compared
    // with.
    return ConvertVCalendarAlarm("TZ:+05:30\r\n" + Calendar("VEVENT", Concat("DTSTART:20240702T100000\n", alarm)));
  };
  // 04:20Z at +05:30 is 09:50, ten minutes before the start at 10:00.
  EXPECT_THAT(convert("AALARM;TYPE=X-EPOCSOUND:20240702T042000Z;;;"), HasSubstr("TRIGGER:-PT10M\r\n"));
  // "soon" is no time, and the last case lacks the semicolons after its time. Such lines are kept
  // as they are, so that no alarm is lost.
  EXPECT_THAT(convert("AALARM;TYPE=WAVE:soon;;;"), HasSubstr("AALARM"));
  EXPECT_THAT(convert("AALARM:20240702T095000"), HasSubstr("AALARM"));
}

TEST(CalendarVersions, ConvertsTasks) {
  const std::string task = Calendar("VTODO", "DTSTART:20240702\nDUE:20380119T031407\nPRIORITY:9\nSTATUS:needs-action");
  // The priority goes from 9 to 3, and the status gets capitals and a blank for its hyphen. This
  // due time is emptied, but its line stays.
  EXPECT_THAT(ConvertVTODOToVersion1(task).value(),
              HasSubstr(CrLf("VERSION:1.0\nBEGIN:VTODO\nDTSTART:20240702\nDUE:\nPRIORITY:3\nSTATUS:NEEDS ACTION\n")));
  // The task is already in version 2.0, so emptying the due time is the only change.
  EXPECT_EQ(ConvertVTODOToVersion2(task), StringReplaceAll(task, "20380119T031407", ""));
  EXPECT_FALSE(ConvertVTODOToVersion1(""));

  // iCalendar's 1 to 9 become high, normal and low; an undefined priority stays undefined.
  for (const auto& [stored, sent] : {std::pair("1", "PRIORITY:1\r\n"),
                                     {"4", "PRIORITY:1\r\n"},
                                     {"5", "PRIORITY:2\r\n"},
                                     {"6", "PRIORITY:3\r\n"},
                                     {"9", "PRIORITY:3\r\n"}}) {
    // 4, 5 and 6 lie on both sides of the borders between the three levels.
    EXPECT_THAT(ConvertVTODOToVersion1(Calendar("VTODO", Concat("PRIORITY:", stored))).value(), HasSubstr(sent));
  }
  // The line is left out altogether, since writing one of the three levels would make up a
  // priority.
  EXPECT_THAT(ConvertVTODOToVersion1(Calendar("VTODO", "PRIORITY:0\nSUMMARY:x")).value(), Not(HasSubstr("PRIORITY")));
}

}  // namespace
}  // namespace ombrelin
