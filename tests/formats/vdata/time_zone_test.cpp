/*
 * Tests time zones from three sources: built-in Windows names, VTIMEZONE blocks and the TZ line of
 * version 1 calendars. A zone gives the offset for an instant or appends it to a local time. Zones
 * from text are read through a calendar context that is first moved to an event, because the
 * event's start decides which block and which of its rules apply. The first test takes the
 * system's own zone data as reference.
 */
#include "formats/vdata/time_zone.h"

#include <cstdlib>
#include <ctime>

#include <gmock/gmock.h>

#include "formats/vdata/calendar_context.h"
#include "foundation/dates.h"
#include "sample_texts.h"

namespace ombrelin {
namespace {

TQ_VCAL_TZ ZoneOf(std::string text) {
  TQ_VCAL_TYPE context{.Text = std::move(text)};
  // Comes before the zone is parsed, since the zone is picked for the event found here. A text
  // with nothing but a zone block works as well, as the first test relies on.
  VCalendar_FindFirst(context, "VEVENT");
  VCalendar_ParseTimeZoneInformation(context);
  return context.TZ;
}

// The start begins with the colon or with a semicolon and parameters, because it directly follows
// the name DTSTART.
std::string EventAt(std::string_view start) { return Concat("BEGIN:VEVENT\r\nDTSTART", start, "\r\nEND:VEVENT\r\n"); }

TEST(TimeZone, AgreesWithTheSystemEveryHalfHourOfAYear) {
  const std::pair<const char*, const char*> zones[] = {{"W. Europe Standard Time", "Europe/Berlin"},
                                                       {"Eastern Standard Time", "America/New_York"},
                                                       {"AUS Eastern Standard Time", "Australia/Sydney"},
                                                       {"India Standard Time", "Asia/Kolkata"}};
  constexpr time_t kNewYear = 1735689600;  // 2025
  for (const auto& [windows_name, system_name] : zones) {
    setenv("TZ", system_name, 1);
    // localtime_r need not look at TZ by itself, so tzset has to follow each change of the
    // variable.
    tzset();
    const TQ_VCAL_TZ named = VCAL_GetNamedTimeZone(windows_name).value();
    const TQ_VCAL_TZ read_back = ZoneOf(VCalendar_BuildVTimeZone(named));
    // 365 days of 48 half hours give 17520 instants per zone, enough to hit both sides of each
    // change. The zone read back from its own text must agree at all of them.
    for (time_t now = kNewYear; now < kNewYear + 365 * kSecondsPerDay; now += 1800) {
      tm local{};
      localtime_r(&now, &local);
      for (const TQ_VCAL_TZ* zone : {&named, &read_back}) {
        ASSERT_EQ(VCalendar_GetApplicableOffset(*zone, UnixTimeToFileTime(now), TimeBasis::Utc), local.tm_gmtoff / 60)
            << system_name << " at " << now;
      }
    }
  }
  // TZ belongs to the whole process, and later tests would otherwise run in Asia/Kolkata, the last
  // zone of the list.
  unsetenv("TZ");
  tzset();
}

TEST(TimeZone, AppendsTheOffsetToLocalTimesOnly) {
  const TQ_VCAL_TZ zone = ZoneOf(CrLf(kBerlinEvent));
  // In 2024 clocks go from 02:00 to 03:00 on 31 March and from 03:00 back to 02:00 on 27 October.
  // 02:59:59 occurs twice that October night and is taken as summer time.
  EXPECT_EQ(VCAL_ApplyTimeZoneSection(zone, "20240331T015959"), "20240331T015959+0100");
  EXPECT_EQ(VCAL_ApplyTimeZoneSection(zone, "20240331T030000"), "20240331T030000+0200");
  EXPECT_EQ(VCAL_ApplyTimeZoneSection(zone, "20241027T025959"), "20241027T025959+0200");
  EXPECT_EQ(VCAL_ApplyTimeZoneSection(zone, "20241027T030000"), "20241027T030000+0100");
  for (const char* text : {"20240701T100000Z", "20240701T100000-0500", "soon"}) {
    EXPECT_EQ(VCAL_ApplyTimeZoneSection(zone, text), text);
  }
}

TEST(TimeZone, IsWrittenAsABlock) {
  // The start is a real occurrence of the rule: 28 October was the last Sunday of that month in
  // 1601.
  EXPECT_THAT(VCalendar_BuildVTimeZone(VCAL_GetNamedTimeZone("W. Europe Standard Time").value()),
              ::testing::HasSubstr("DTSTART:16011028T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"));
  EXPECT_EQ(VCalendar_BuildVTimeZone(VCAL_GetNamedTimeZone("India Standard Time").value()), CrLf(R"(
BEGIN:VTIMEZONE
TZID:India Standard Time
BEGIN:STANDARD
DTSTART:16010101T000000
TZOFFSETFROM:+0530
TZOFFSETTO:+0530
END:STANDARD
END:VTIMEZONE
)"));
}

TEST(CalendarContext, ReadsAVersion1Zone) {
  const std::string text = "BEGIN:VCALENDAR\r\nTZ:-03:30\r\n";
  // A bare date gets the offset too.
  EXPECT_EQ(VCAL_ApplyTimeZoneSection(ZoneOf(text + EventAt(":20240701T100000")), "20240701"), "20240701-0330");
  EXPECT_EQ(ZoneOf(text + EventAt(":20240701T100000Z")).Name, "");
  EXPECT_EQ(VCalendar_GetStandardOffset(text), "-0330");
  EXPECT_EQ(VCalendar_GetStandardOffset("TZ:+2\r\n"), "+0200");
}

TEST(CalendarContext, PicksTheZoneAndRulesOfTheEventsTime) {
  const std::string zones = VCalendar_BuildVTimeZone(VCAL_GetNamedTimeZone("UTC").value()) + CrLf(R"(
BEGIN:VTIMEZONE
TZID:History
BEGIN:DAYLIGHT
DTSTART:19870405T020000
RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20060402T070000Z
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
END:DAYLIGHT
BEGIN:DAYLIGHT
DTSTART:20070311T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=SU;BYMONTHDAY=8,9,10,11,12,13,14;UNTIL=20190310T070000Z
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
END:DAYLIGHT
BEGIN:STANDARD
DTSTART:19871101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU;UNTIL=20191103T060000Z
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
END:STANDARD
END:VTIMEZONE
)");
  // The UTC block comes first, so the zone must be chosen by its TZID. 20 March 2005 lies before
  // the first Sunday in April and is still winter, though the later rule would already say summer.
  // 14 March 2010 is the Sunday between the 8th and the 14th. By 2024 all rules have ended, which
  // leaves standard time even in July.
  for (const std::string_view expected : {"20050320T100000-0500", "20100313T100000-0500", "20100314T100000-0400",
                                          "20190701T100000-0400", "20240701T100000-0500"}) {
    const std::string_view local = TerminateAtChar(expected, '-');
    EXPECT_EQ(VCAL_ApplyTimeZoneSection(ZoneOf(zones + EventAt(Concat(";TZID=History:", local))), local), expected);
  }
}

TEST(CalendarContext, ReadsAYearlyChangeWrittenAsEveryTwelfthMonth) {
  const std::string zone = CrLf(R"(
BEGIN:VTIMEZONE
TZID:Europe/Berlin
BEGIN:STANDARD
DTSTART:19671029T030000
RRULE:FREQ=MONTHLY;INTERVAL=12;BYDAY=-1SU
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:19870329T020000
RRULE:FREQ=MONTHLY;INTERVAL=12;BYDAY=-1SU
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
END:DAYLIGHT
END:VTIMEZONE
)");
  // The rules name no month, so it comes from their DTSTART: March and October. In 2030 the last
  // Sundays are 31 March and 27 October, so 25 March is still winter and 1 April is summer.
  for (const std::string_view expected : {"20300325T090000+0100", "20300401T090000+0200", "20301028T090000+0100"}) {
    const std::string_view local = TerminateAtChar(expected, '+');
    EXPECT_EQ(VCAL_ApplyTimeZoneSection(ZoneOf(zone + EventAt(Concat(";TZID=Europe/Berlin:", local))), local),
              expected);
  }
}

}  // namespace
}  // namespace ombrelin
