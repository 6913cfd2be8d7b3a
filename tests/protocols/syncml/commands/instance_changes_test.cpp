/*
 * Checks how changes to single occurrences of a recurring event are worked into the stored
 * calendar text. The functions take whole texts and return a new one; those that return an
 * optional give nothing when there is no matching series or instance to change. An occurrence is
 * identified by its original start, written as local time in the zone of the series, and the same
 * moment in UTC must match it. All tests build their texts from one zone, one weekly series and
 * one moved instance.
 */
#include "protocols/syncml/commands/instance_changes.h"

#include <gmock/gmock.h>

#include "foundation/strings.h"

namespace ombrelin {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::Optional;

// Berlin is at +0100 in winter and +0200 from the last Sunday of March, which is the 31st in 2030.
// The series crosses that switch, so 09:00 is 08:00 UTC on 18 March but 07:00 UTC on 1 and 8
// April.
constexpr std::string_view kZone =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\n"
    "TZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// The zone goes into each text because the TZID parameters of the events refer to it.
std::string Calendar(std::string_view events) {
  return Concat("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n", kZone, events, "END:VCALENDAR\r\n");
}

// Six Mondays from 18 March to 22 April, with 1 April excluded, which leaves five occurrences.
constexpr std::string_view kSeries =
    "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTART;TZID=Europe/Berlin:20300318T090000\r\nSUMMARY:Stand-up\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=6\r\nEXDATE;TZID=Europe/Berlin:20300401T090000\r\nEND:VEVENT\r\n";
// Moves the occurrence of 8 April from 09:00 to 11:00. The shared UID ties it to the series, and
// the recurrence id keeps the original start.
constexpr std::string_view kMoved =
    "BEGIN:VEVENT\r\nUID:weekly\r\nRECURRENCE-ID;TZID=Europe/Berlin:20300408T090000\r\n"
    "DTSTART;TZID=Europe/Berlin:20300408T110000\r\nSUMMARY:Later\r\nEND:VEVENT\r\n";
// The original start of the moved instance, not its new time of 11:00.
constexpr std::string_view kKey = "20300408T090000";

// Searches on from one character after each hit, so overlapping matches would count as well.
int Count(std::string_view text, std::string_view part) {
  int count = 0;
  for (size_t at = text.find(part); at != npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(InstanceChanges, ADevicesSeriesKeepsTheMovedInstancesThatItsExclusionsStandFor) {
  const std::string stored = Calendar(Concat(kSeries, kMoved));
  // As a 1.0 device gives it back: its own UID lost, both Mondays excluded, one of them in UTC.
  const std::string device = Calendar(
      "BEGIN:VEVENT\r\nUID:device-made\r\nDTSTART;TZID=Europe/Berlin:20300318T090000\r\nSUMMARY:Renamed\r\n"
      "RRULE:FREQ=WEEKLY;COUNT=6\r\nEXDATE;TZID=Europe/Berlin:20300401T090000\r\nEXDATE:20300408T070000Z\r\n"
      "END:VEVENT\r\n");
  // Without a key the device's item stands for the series. Its exclusion at 07:00 UTC is 09:00 in
  // Berlin, the occurrence that the store moves, so the moved event stays and this exclusion goes.
  // The one for 1 April has no moved event behind it and remains.
  const auto folded = FoldDeviceItem(stored, std::nullopt, device);
  ASSERT_TRUE(folded);
  EXPECT_THAT(*folded, AllOf(HasSubstr("SUMMARY:Renamed"), HasSubstr("EXDATE;TZID=Europe/Berlin:20300401T090000"),
                             Not(HasSubstr("20300408T070000Z")), HasSubstr(kMoved), Not(HasSubstr("device-made"))));
  // One UID for the series and one for its moved instance; had the device's UID been kept, the two
  // would no longer belong together.
  EXPECT_EQ(Count(*folded, "UID:weekly"), 2);

  // Without moved instances, or with the device's own, the device's text stands as it is.
  EXPECT_THAT(FoldDeviceItem(Calendar(kSeries), std::nullopt, device), Optional(device));
  const std::string whole = Calendar(Concat(kSeries, kMoved));
  EXPECT_THAT(FoldDeviceItem(stored, std::nullopt, whole), Optional(whole));
}

TEST(InstanceChanges, ADevicesMovedInstanceTakesThePlaceOfTheOneItStandsFor) {
  const std::string stored = Calendar(Concat(kSeries, kMoved));
  struct Case {
    std::string_view Name;
    std::string_view Event;  ///< as the device sends it
  };
  // In the first case only the key tells which occurrence is meant. In the second the event says
  // so itself, in UTC, and the result still has to carry the recurrence id in the zone of the
  // series.
  const Case cases[] = {
      {"2.0 with a UID of its own and no recurrence id",
       "BEGIN:VEVENT\r\nUID:other\r\nDTSTART;TZID=Europe/Berlin:20300408T120000\r\nSUMMARY:Later still\r\n"
       "END:VEVENT\r\n"},
      {"1.0 with its recurrence id in UTC",
       "BEGIN:VEVENT\r\nUID:weekly\r\nX-RECURRENCE-ID:20300408T070000Z\r\nDTSTART:20300408T100000Z\r\n"
       "SUMMARY:Later still\r\nEND:VEVENT\r\n"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.Name);
    const auto folded = FoldDeviceItem(stored, kKey, Calendar(one.Event));
    ASSERT_TRUE(folded);
    // The line end after "SUMMARY:Later" is needed, because the new summary, "Later still", begins
    // with the same words.
    EXPECT_THAT(*folded, AllOf(HasSubstr(kSeries), HasSubstr("SUMMARY:Later still"),
                               HasSubstr("RECURRENCE-ID;TZID=Europe/Berlin:20300408T090000"),
                               Not(HasSubstr("SUMMARY:Later\r\n")), Not(HasSubstr("X-RECURRENCE-ID")),
                               Not(HasSubstr("UID:other"))));
    EXPECT_EQ(Count(*folded, "BEGIN:VEVENT"), 2);
  }
  // An instance that the store no longer moves is not made up again.
  EXPECT_EQ(FoldDeviceItem(Calendar(kSeries), kKey, Calendar(cases[0].Event)), std::nullopt);
}

TEST(InstanceChanges, ADeletedMovedInstanceBecomesAnExclusionOfItsSeries) {
  // Removing the moved event alone would let the rule produce the ordinary occurrence at 09:00
  // again, so its original start is added to the exclusions.
  const auto dropped = DropMovedInstance(Calendar(Concat(kSeries, kMoved)), kKey);
  ASSERT_TRUE(dropped);
  EXPECT_THAT(*dropped, AllOf(Not(HasSubstr("SUMMARY:Later")), HasSubstr("EXDATE;TZID=Europe/Berlin:20300401T090000"),
                              HasSubstr("EXDATE;TZID=Europe/Berlin:20300408T090000")));
  EXPECT_EQ(Count(*dropped, "BEGIN:VEVENT"), 1);
  EXPECT_EQ(DropMovedInstance(Calendar(kSeries), kKey), std::nullopt);
}

TEST(InstanceChanges, ADevicesNewMovedInstanceJoinsItsSeries) {
  const std::string device = Calendar(
      "BEGIN:VEVENT\r\nUID:weekly\r\nX-RECURRENCE-ID;TZID=Europe/Berlin:20300401T090000\r\n"
      "DTSTART;TZID=Europe/Berlin:20300401T150000\r\nSUMMARY:Back again\r\nEND:VEVENT\r\n");
  // No key is passed here: the function reads the occurrence from the device's recurrence id and
  // returns it along with the text.
  const auto folded = FoldDeviceInstance(Calendar(Concat(kSeries, kMoved)), device);
  ASSERT_TRUE(folded);
  EXPECT_EQ(folded->Key, "20300401T090000");
  // Its occurrence was excluded: it is not any longer.
  EXPECT_THAT(folded->Text, AllOf(HasSubstr(kMoved), HasSubstr("RECURRENCE-ID;TZID=Europe/Berlin:20300401T090000"),
                                  Not(HasSubstr("EXDATE")), Not(HasSubstr("X-RECURRENCE-ID"))));
  // The series, the instance of 8 April that was there before, and the new one of 1 April.
  EXPECT_EQ(Count(folded->Text, "BEGIN:VEVENT"), 3);

  // One for an occurrence that the store moves already takes its place.
  const auto again = FoldDeviceInstance(
      Calendar(Concat(kSeries, kMoved)),
      Calendar("BEGIN:VEVENT\r\nUID:weekly\r\nRECURRENCE-ID:20300408T070000Z\r\nDTSTART:20300408T130000Z\r\n"
               "SUMMARY:Moved again\r\nEND:VEVENT\r\n"));
  ASSERT_TRUE(again);
  // 07:00 UTC on 8 April gives the same key as the stored local form, so the event is replaced and
  // not added a second time.
  EXPECT_EQ(again->Key, kKey);
  EXPECT_THAT(again->Text, AllOf(HasSubstr("SUMMARY:Moved again"), Not(HasSubstr("SUMMARY:Later"))));

  // A text with a series of its own is no moved instance.
  EXPECT_EQ(FoldDeviceInstance(Calendar(Concat(kSeries, kMoved)), Calendar(kSeries)), std::nullopt);
}

TEST(InstanceChanges, AnInstanceThatTheStoreNoLongerMovesIsNamedByItsEntrysKey) {
  const std::string stored = Calendar(kSeries);
  // A device that dropped the recurrence id gets the one its entry stands for, in the series' zone.
  const std::string bare = Calendar(
      "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTART;TZID=Europe/Berlin:20300408T130000\r\nSUMMARY:Again\r\nEND:VEVENT\r\n");
  // The stored text supplies the zone, since the key is a bare local time. The new property goes
  // in as the last line of the event.
  const std::string named = WithOccurrenceNamed(stored, kKey, bare);
  EXPECT_THAT(named, HasSubstr("RECURRENCE-ID;TZID=Europe/Berlin:20300408T090000\r\nEND:VEVENT"));
  // Once named, the event can be folded in as a new instance, and it comes back under the key it
  // was given.
  EXPECT_THAT(FoldDeviceInstance(stored, named), Optional(testing::Field(&FoldedInstance::Key, std::string(kKey))));
  // A key that ends in Z is already complete, so it is written without a zone.
  EXPECT_THAT(WithOccurrenceNamed(stored, "20300408T070000Z", bare), HasSubstr("RECURRENCE-ID:20300408T070000Z"));
  // One that names its occurrence is left as it is.
  const std::string own = Calendar(kMoved);
  EXPECT_EQ(WithOccurrenceNamed(stored, kKey, own), own);
}

TEST(InstanceChanges, AnInstanceWhoseSeriesIsGoneStandsAlone) {
  // With no series in the text, the recurrence id would point at nothing. The UID stays, so the
  // event keeps its identity.
  const std::string alone = AsSingleEvent(Calendar(kMoved));
  EXPECT_THAT(alone, AllOf(Not(HasSubstr("RECURRENCE-ID")), HasSubstr("SUMMARY:Later"), HasSubstr("UID:weekly")));
  const std::string one_x = Calendar(
      "BEGIN:VEVENT\r\nUID:weekly\r\nX-RECURRENCE-ID:20300408T070000Z\r\nDTSTART:20300408T090000Z\r\nEND:VEVENT\r\n");
  // One search covers both spellings, as the extension's name contains the standard one.
  EXPECT_THAT(AsSingleEvent(one_x), Not(HasSubstr("RECURRENCE-ID")));
  // A series, with or without its instances, is no single instance.
  for (const std::string& text : {Calendar(kSeries), Calendar(Concat(kMoved, kSeries))}) {
    // The second text puts the moved event first, so the answer cannot depend on the first event
    // alone.
    EXPECT_EQ(AsSingleEvent(text), text);
  }
}

TEST(InstanceChanges, AnOrdinaryOccurrenceIsExcludedOnce) {
  // The new exclusion gets a line of its own at the end of the event, in the zone of the series.
  const auto excluded = ExcludeOccurrence(Calendar(kSeries), kKey);
  ASSERT_TRUE(excluded);
  EXPECT_THAT(*excluded, HasSubstr("EXDATE;TZID=Europe/Berlin:20300408T090000\r\nEND:VEVENT"));
  // Already excluded, in the zone or as the same time in UTC; or no series at all.
  EXPECT_EQ(ExcludeOccurrence(*excluded, kKey), std::nullopt);
  // 07:00 UTC on 1 April is the 09:00 that the series excludes already.
  EXPECT_EQ(ExcludeOccurrence(Calendar(kSeries), "20300401T070000Z"), std::nullopt);
  EXPECT_EQ(ExcludeOccurrence(Calendar(kMoved), kKey), std::nullopt);
}

}  // namespace
}  // namespace ombrelin
