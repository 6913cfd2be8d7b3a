/*
 * Covers recurrence rules in two notations, the FREQ= form and a compact one such as "W1 MO WE
 * #5". Both are parsed into an RRULETYPE, from which a FREQ= text can be built again, and two
 * converters go from text to text. What a rule leaves out is taken from a start time, so parsing
 * the same text with another start can give another rule.
 */
#include "formats/vdata/recurrence_rule.h"

#include <gtest/gtest.h>

#include "formats/vdata/recurrence_rule_v1.h"
#include "foundation/dates.h"
#include "foundation/printf.h"

namespace ombrelin {
namespace {

// The second Tuesday of March 2024. Rules that name no day or month get theirs from here: mask 4
// (1 shifted left by DayOfWeek 2), day 12 or month 3.
constexpr SystemTime kStart{.Year = 2024, .Month = 3, .DayOfWeek = 2, .Day = 12, .Hour = 10};

/// Type, interval, instance, mask, day, month and count.
std::string Fields(const RRULETYPE& rule) {
  return Printf("%d %d %d %d %d %d %d", rule.Type, rule.Interval, rule.Instance, rule.DayOfWeekMask, rule.DayOfMonth,
                rule.MonthOfYear, rule.Occurrences);
}

TEST(RecurrenceRule, ReadsBothGrammars) {
  // The mask counts its bits from Sunday, so Monday to Friday is 2+4+8+16+32 = 62. Day 100 in the
  // last row is 9 April because 2024 is a leap year: 31+29+31 = 91 days lie before April.
  const std::pair<const char*, const char*> cases[] = {
      {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", "1 0 0 62 0 0 0"},
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TU,WE,TH,FR", "1 2 0 62 0 0 0"},
      {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "3 1 -1 62 0 0 0"},
      {"freq=weekly;count=10;X=1", "1 1 0 4 0 0 10"},
      {"FREQ=MONTHLY", "2 1 0 0 12 0 0"},
      {"FREQ=MONTHLY;BYDAY=2TU", "3 1 2 4 0 0 0"},
      {"FREQ=YEARLY", "5 1 0 0 12 3 0"},
      {"FREQ=YEARLY;BYMONTH=10;BYSETPOS=-1;BYDAY=SU", "6 1 -1 1 0 10 0"},
      {"W1 MO WE #5", "1 1 0 10 0 0 5"},
      {"D2 #0", "0 2 0 0 0 0 0"},
      {"MD3", "2 3 0 0 12 0 0"},
      {"MP1 1- TH #0", "3 1 -1 16 0 0 0"},
      {"MP12 2+ TU #0", "6 1 2 4 0 3 0"},
      {"YM1 6 #3", "5 1 0 0 12 6 3"},
      {"YD1 100 #0", "5 1 0 0 9 4 0"},
  };
  for (const auto& [text, fields] : cases) EXPECT_EQ(Fields(ParseAnyRRule(text, kStart)), fields) << text;
}

TEST(RecurrenceRule, ReadsTheEnd) {
  EXPECT_FALSE(ParseRRuleDataAlt("D2 #0").HasEnd);
  // A count gives no last date by itself, so EndDate holds 1 January 4501 and the text built from
  // the rule carries COUNT without UNTIL.
  EXPECT_EQ(FileTimeToGMTVCALDate(ParseRRuleDataAlt("D2 #4").EndDate), "45010101");
  EXPECT_EQ(BuildRRuleString(ParseRRuleDataAlt("D2 #4")), "FREQ=DAILY;INTERVAL=2;COUNT=4");
  // The end is read as local to the given offset: midnight on the 31st minus 5:30 is 18:30 UTC on
  // the 30th.
  EXPECT_EQ(BuildRRuleString(ParseRRuleDataAlt("MD1 15 20201231T000000", kStart, "+0530")),
            "FREQ=MONTHLY;UNTIL=20201230T183000Z;BYMONTHDAY=15");
  EXPECT_EQ(BuildRRuleString(ParseRRuleData("FREQ=DAILY;UNTIL=never")), "FREQ=DAILY");
}

TEST(RecurrenceRule, ConvertsBetweenTheTexts) {
  const std::pair<const char*, const char*> upwards[] = {
      {"W1 MO WE #5", "FREQ=WEEKLY;INTERVAL=1;COUNT=5;BYDAY=MO,WE;WKST=SU"},
      {"MD2 1 15 20201231T000000", "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=1,15;UNTIL=20201231T000000;WKST=SU"},
      {"MP1 1+ 1- MO 2+ TU #0", "FREQ=MONTHLY;INTERVAL=1;BYDAY=+1MO,-1MO,+2TU;WKST=SU"},
      {"MP12 2+ TU #0", "FREQ=YEARLY;BYDAY=+2TU;BYMONTH=3;WKST=SU"},
      {"YD3 1 100 #10", "FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100;WKST=SU"},
  };
  // The 3 is the start month. MP12 names no month, so its BYMONTH=3 can come from nowhere else.
  for (const auto& [from, to] : upwards) EXPECT_EQ(ConvertRRuleV1ToV2(from, 3), to);

  // The last Friday of a month goes down as 5+, and a daily rule limited to weekdays becomes a
  // weekly one. A text already in the compact form comes back unchanged.
  const std::pair<const char*, const char*> downwards[] = {
      {"FREQ=MONTHLY;BYSETPOS=-1;BYDAY=FR", "MP1 5+ FR #0"},
      {"FREQ=WEEKLY;COUNT=6;BYDAY=MO", "W1 MO #6"},
      {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=3", "W1 MO TU WE TH FR #3"},
      {"FREQ=YEARLY;BYMONTH=6;UNTIL=20300101T000000Z;WKST=SU", "YM1 6 20300101T000000Z"},
      {"D1 #0", "D1 #0"},
  };
  for (const auto& [from, to] : downwards) EXPECT_EQ(ConvertRRuleV2ToV1(from), to);
}

TEST(RecurrenceRule, KeepsItsMeaningThroughBothVersions) {
  for (const std::string_view text : {
           "FREQ=DAILY",
           "FREQ=DAILY;INTERVAL=3;COUNT=7",
           "FREQ=WEEKLY;BYDAY=TU,TH;UNTIL=20250101T120000Z",
           "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TU,WE,TH,FR",
           "FREQ=MONTHLY;UNTIL=20251231T000000Z",
           "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=31",
           "FREQ=MONTHLY;BYDAY=2TU",
           "FREQ=MONTHLY;INTERVAL=3;BYDAY=-1FR;COUNT=4",
           "FREQ=MONTHLY;BYDAY=-2MO",
           "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
           "FREQ=YEARLY;INTERVAL=4",
           "FREQ=YEARLY;BYMONTH=3;BYDAY=2TU",
       }) {
    // Built texts are compared, not the originals, because one rule can be spelled in several
    // ways.
    const std::string meaning = BuildRRuleString(ParseRRuleData(text, kStart));
    const std::string version_1 = ConvertRRuleV2ToV1(text);
    RRULETYPE again = ParseRRuleData(ConvertRRuleV1ToV2(version_1, kStart.Month), kStart);
    // The upward conversion adds WKST=SU, which the listed texts do not have, so it is cleared
    // before comparing.
    again.WeekStart = 0;
    EXPECT_EQ(BuildRRuleString(again), meaning) << version_1;
    EXPECT_EQ(BuildRRuleString(ParseRRuleDataAlt(version_1, kStart)), meaning) << version_1;
  }
}

TEST(RecurrenceRule, MovesIntoAnotherDay) {
  const auto moved = [](std::string_view text, int days) {
    return BuildRRuleString(AdjustRRule(ParseRRuleData(text), days, 2023));
  };
  // Saturday moves round to Sunday, which is written first. In the next check 1 March goes back to
  // the 28th because 2023 has no 29 February.
  EXPECT_EQ(moved("FREQ=WEEKLY;BYDAY=WE,SA", 1), "FREQ=WEEKLY;BYDAY=SU,TH");
  EXPECT_EQ(moved("FREQ=YEARLY;BYMONTHDAY=1;BYMONTH=3", -1), "FREQ=YEARLY;BYMONTHDAY=28;BYMONTH=2");
}

}  // namespace
}  // namespace ombrelin
