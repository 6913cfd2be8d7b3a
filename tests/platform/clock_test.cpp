/*
 * Checks the conversion between calendar fields and ticks, and between UTC and local time.
 */
#include "platform/clock.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace ombrelin {
namespace {

TEST(Clock, FieldsAndTicksAgree) {
  const SystemTime leap_day{
      .Year = 2024, .Month = 2, .DayOfWeek = 4, .Day = 29, .Hour = 23, .Minute = 59, .Second = 58};
  EXPECT_EQ(ToFileTime(leap_day)->Ticks, kUnixEpoch.Ticks + 1'709'251'198 * kTicksPerSecond);
  EXPECT_EQ(ToSystemTime(*ToFileTime(leap_day)), leap_day);
  EXPECT_FALSE(ToFileTime({.Year = 2023, .Month = 2, .Day = 29}));
  // Ticks before 1601 are held at that year instead of running into 1600.
  EXPECT_EQ(ToSystemTime(FileTime{-5}).Year, 1601);
  EXPECT_EQ(ToSystemTime(FileTime{INT64_MAX}).Year, 30828);
}

TEST(Clock, LocalTimeFollowsTheZoneAcrossAChange) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  // Berlin skips from 02:00 to 03:00 at 01:00 UTC that day, so 00:30 UTC is 01:30 there and 01:30
  // UTC is 03:30.
  for (const auto& [utc_hour, local_hour] : {std::pair(0, 1), std::pair(1, 3)}) {
    const FileTime utc = *ToFileTime({.Year = 2025, .Month = 3, .Day = 30, .Hour = utc_hour, .Minute = 30});
    EXPECT_EQ(ToSystemTime(ToLocalTime(utc)).Hour, local_hour);
    EXPECT_EQ(FromLocalTime(ToLocalTime(utc)), utc);
  }
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace ombrelin
