#include "foundation/dates.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "foundation/weekdays.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

/// Puts the server into another zone for the length of a test.
class ServerZone {
 public:
  explicit ServerZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ServerZone() {
    unsetenv("TZ");
    tzset();
  }
};

std::string AsUtc(std::string_view text, std::string_view zone = {}) {
  const auto time = ConvertVCALTimetoFILETIME(text, zone);
  return time ? FileTimeToISOTime(*time) : "none";
}

TEST(Dates, ReadsCalendarTimesInEveryForm) {
  const struct {
    const char *Text, *Zone, *Utc;
  } cases[] = {
      {"19980119T070000Z", "-0500", "1998-01-19T07:00:00"},
      {"19980119T020000", "-0500", "1998-01-19T07:00:00"},
      {"19980119T123000+0530", "-0500", "1998-01-19T07:00:00"},
      {"1998-01-19T03:30:00-03:30", "", "1998-01-19T07:00:00"},
      {"1998-01-19T07:00:00.000Z", "+0100", "1998-01-19T07:00:00"},
      {"19980119T070000", "GMT", "1998-01-19T07:00:00"},
      {"19980119", "", "1998-01-19T00:00:00"},
      {"19980119+01", "", "1998-01-18T23:00:00"},
      {"19981231T240000", "", "1999-01-01T00:00:00"},
      {"19970630T235960Z", "", "1997-06-30T23:59:59"},
      {"19980230T070000", "", "none"},
      {"19980119T", "", "none"},
      {"", "", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(AsUtc(c.Text, c.Zone), c.Utc) << c.Text;
}

TEST(Dates, WritesTheTextForms) {
  const FileTime time{UnixTimeToFileTime(951782709).Ticks + 1'230'000};
  EXPECT_EQ(FileTimeToGMTVCALTime(time), "20000229T000509");
  EXPECT_EQ(FileTimeToGMTVCALDate(time), "20000229");
  EXPECT_EQ(FileTimeToGMTISOTime_Ex(time), "2000-02-29T00:05:09.123");
  EXPECT_EQ(UnixDateToGMTVBDate(951782709), "00:05:09 29 Feb, 2000");
  EXPECT_EQ(VBDateToUnixDate("00:05:09 29 Feb, 2000"), 951782709);
  EXPECT_EQ(VBDateToISO8601Date("00:05:09 29 feb, 2000"), "2000-02-29T00:05:09");
  EXPECT_EQ(VBDateToUnixDate("00:05:09 29 Feb, 2001"), std::nullopt);
  EXPECT_EQ(SystemTimeToVCALTime({.Month = 13, .Day = 5, .Hour = 25}), "16010105T000000");
  EXPECT_EQ(FileTimeToISOTime(UnixTimeToFileTime(INT64_MAX)), "");
}

TEST(Dates, ReadsHTTPDatesInTheirCurrentFormOnly) {
  const FileTime time = UnixTimeToFileTime(951782709);
  EXPECT_EQ(HTTPDateToFileTime(FileTimeToHTTPDate(time)), time);
  EXPECT_EQ(HTTPDateToFileTime("Tue, 29 Feb 2000 00:05:09 GMT"), time);
  for (const char* text : {"Tuesday, 29-Feb-00 00:05:09 GMT", "Tue Feb 29 00:05:09 2000", "Tue, 29 Feb 2000 00:05:09",
                           "Tue, 29 Feb 2000 00:05:09 +0100", "Tue, 30 Feb 2000 00:05:09 GMT", "yesterday", ""}) {
    EXPECT_EQ(HTTPDateToFileTime(text), std::nullopt) << text;
  }
}

TEST(Dates, WritesHTTPDatesWithEveryFieldAtItsWidth) {
  struct Case {
    SystemTime Time;
    std::string_view Text;
  };
  const Case cases[] = {
      {{.Year = 2000, .Month = 2, .Day = 29, .Hour = 0, .Minute = 5, .Second = 9}, "Tue, 29 Feb 2000 00:05:09 GMT"},
      {{.Year = 2027, .Month = 1, .Day = 3, .Hour = 23, .Minute = 59, .Second = 59}, "Sun, 03 Jan 2027 23:59:59 GMT"},
      {{.Year = 1601, .Month = 1, .Day = 1}, "Mon, 01 Jan 1601 00:00:00 GMT"},
      {{.Year = 9999, .Month = 12, .Day = 31, .Hour = 12}, "Fri, 31 Dec 9999 12:00:00 GMT"},
      {{.Year = 30000, .Month = 1, .Day = 1, .Hour = 7, .Minute = 8, .Second = 9}, "Sat, 01 Jan 30000 07:08:09 GMT"},
  };
  for (const Case& test : cases) EXPECT_EQ(FileTimeToHTTPDate(*ToFileTime(test.Time)), test.Text) << test.Text;
}

TEST(Dates, PacksAndUnpacksDosTimes) {
  constexpr DosTime kPacked = 0x5865'70E4;  // 2024-03-05 14:07:08
  EXPECT_EQ(FileTimeToISOTime(ConvertFileTime64ToFileTime(kPacked)), "2024-03-05T14:07:08");
  EXPECT_EQ(UnixTimeToFileTime64(GetUnixTimeFromFileTime64(kPacked) + 1), kPacked);
  EXPECT_EQ(ConvertToFileTime64(ConvertFileTime64ToFileTime(0xFF9F'BF7D)), 0xFF9F'BF7D);
  EXPECT_EQ(ConvertToFileTime64(kUnixEpoch), 0u);
  EXPECT_EQ(GetUnixTimeFromFileTime64(0), 0);
}

TEST(Dates, GivesMailDatesInServerTime) {
  const ServerZone zone("Europe/Berlin");
  EXPECT_EQ(FormatDate("Fri, 21 Nov 1997 09:55:06 -0600"), "1997-11-21T16:55:06");
  EXPECT_EQ(FormatDate("Tue, 1 Jul 2003 10:52:37 GMT"), "2003-07-01T12:52:37");
  EXPECT_EQ(FormatDate("21 Nov 97 09:55 EST"), "1997-11-21T15:55:00");
  EXPECT_EQ(FormatDate("Thu,\r\n 13 Feb 1969 23:32:54 -0330 (Newfoundland Time)"), "1969-02-14T04:02:54");
  EXPECT_EQ(FormatDate("Mon, 45 Foo 2003 27:61:10 +0000"), "2003-01-01T00:00:10");
  EXPECT_EQ(FormatDate("Mon, 4 Aug 2003"), std::nullopt);
}

TEST(Dates, GivesTheCurrentTimeWithItsZone) {
  const ServerZone zone("America/St_Johns");
  const FakeClock clock(*ConvertVCALTimetoFILETIME("20240305T173709Z"));
  EXPECT_EQ(getTime(), "Tue, 5 Mar 2024 14:07:09 -0330");
  EXPECT_EQ(GetTime(), "03/05/24 14:07:09");
}

TEST(Dates, ReadsDurations) {
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"PT1H30M", 5400}, {"P15DT5H0M20S", 1314020},
      {"P7W", 4233600},  {"-P1D", -86400},
      {"+PT0S", 0},      {"P1M", {}},
      {"PT", {}},        {"15", {}},
      {"PT5Mx", {}},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(GetISO8601Seconds(text), seconds) << text;
}

TEST(Weekdays, FindsTheNthWeekday) {
  EXPECT_EQ(GetNthWeekdayOfMonth(2024, 3, 5, 1), 1);
  EXPECT_EQ(GetNthWeekdayOfMonth(2024, 3, 0, 2), 10);
  EXPECT_EQ(GetNthWeekdayOfMonth(2024, 3, 0, -1), 31);
  EXPECT_EQ(GetNthWeekdayOfMonth(2024, 4, 5, 5), 26);
  EXPECT_EQ(GetNthWeekdayOfMonth(2024, 13, 5, 1), 0);
}

TEST(Weekdays, MovesAMaskOnlyAcrossMidnight) {
  const int weekend = GetDOWMaskFromVCalDays("sa,-1SU");
  EXPECT_EQ(AdjustDOWMask(weekend, 30, -60), GetDOWMaskFromVCalDays("FR,SA"));
  EXPECT_EQ(AdjustDOWMask(weekend, 1380, 60), GetDOWMaskFromVCalDays("SU,MO"));
  EXPECT_EQ(AdjustDOWMask(weekend, 60, -60), 65);
}

TEST(Weekdays, EveryDayOfAYearMovesToItsNeighbour) {
  for (FileTime day = *ConvertVCALTimetoFILETIME("20240101"); ToSystemTime(day).Year < 2026;
       day = FILETIME_AddSeconds(day, kSecondsPerDay)) {
    for (const int bias : {-kMinutesPerDay, kMinutesPerDay}) {
      const SystemTime from = ToSystemTime(day);
      const SystemTime to = ToSystemTime(FileTime_ApplyBias(day, bias));
      ASSERT_EQ(AdjustRecurrenceDayOfMonth(from.Day, 720, bias, from.Month, from.Year), to.Day);
      ASSERT_EQ(AdjustRecurrenceMonthOfYear(from.Month, from.Day, from.Year, 720, bias), to.Month);
    }
  }
}

}  // namespace
}  // namespace ombrelin
