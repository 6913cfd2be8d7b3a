/*
 * Looks up time zone records by Windows name and checks their biases and change dates, which
 * follow the SYSTEMTIME convention of naming a week and weekday instead of a calendar day. Names
 * of other kinds give no value.
 */
#include "platform/time_zones.h"

#include <gtest/gtest.h>

namespace ombrelin {
namespace {

TEST(TimeZones, GivesTheRecordOfAWindowsNameInAnyCase) {
  const auto zone = CAL_TimeZoneOffsetsByTZName("w. europe standard TIME");
  ASSERT_TRUE(zone);
  EXPECT_EQ(zone->Bias, -60);
  EXPECT_EQ(zone->DaylightBias, -60);
  // Day 5 stands for the last such weekday of the month: here the last Sunday of October at 03:00.
  EXPECT_EQ(zone->StandardDate, (SystemTime{.Month = 10, .DayOfWeek = 0, .Day = 5, .Hour = 3}));
  EXPECT_EQ(zone->DaylightDate, (SystemTime{.Month = 3, .DayOfWeek = 0, .Day = 5, .Hour = 2}));
  EXPECT_FALSE(CAL_TimeZoneOffsetsByTZName("Europe/Berlin"));
  EXPECT_FALSE(CAL_TimeZoneOffsetsByTZName("../../../etc/passwd"));
}

TEST(TimeZones, KnowsThatMexicoGaveUpDaylightSaving) {
  const auto zone = CAL_TimeZoneOffsetsByTZName("Central Standard Time (Mexico)").value();
  EXPECT_EQ(zone.Bias, 360);
  EXPECT_EQ(zone.DaylightBias, 0);
  EXPECT_EQ(zone.DaylightDate, SystemTime{});
}

TEST(TimeZones, FoldsUnusualChangesIntoTheRecord) {
  // A change at midnight after Thursday is kept as 23:59:59, so that it stays on the Thursday.
  EXPECT_EQ(CAL_TimeZoneOffsetsByTZName("Egypt Standard Time").value().StandardDate,
            (SystemTime{.Month = 10, .DayOfWeek = 4, .Day = 5, .Hour = 23, .Minute = 59, .Second = 59}));
  EXPECT_EQ(CAL_TimeZoneOffsetsByTZName("Israel Standard Time").value().DaylightDate,
            (SystemTime{.Month = 3, .DayOfWeek = 5, .Day = 4, .Hour = 2}));
  EXPECT_EQ(CAL_TimeZoneOffsetsByTZName("Greenland Standard Time").value().DaylightDate,
            (SystemTime{.Month = 3, .DayOfWeek = 6, .Day = 5, .Hour = 23}));
  EXPECT_EQ(CAL_TimeZoneOffsetsByTZName("Lord Howe Standard Time").value().DaylightBias, -30);
}

}  // namespace
}  // namespace ombrelin
