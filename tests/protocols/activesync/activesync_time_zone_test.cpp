/*
 * Checks the path between three forms of a time zone: the 172-byte record that a device sends in
 * Base64, the zone structure with its UTC offsets, and the VTIMEZONE text of a calendar. Records
 * are taken apart by fixed byte offsets with the small readers below, so a shifted field shows
 * even where writing and reading agree with each other. The later tests rewrite whole calendar
 * texts into a zone and take a zone back out of one.
 */
#include "protocols/activesync/items/activesync_time_zone.h"

#include <gmock/gmock.h>

#include "foundation/base64.h"
#include "foundation/dates.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::Not;

// The record's fields, read straight from its bytes.
int Word(std::string_view bytes, size_t at) {
  // Low byte first. The casts keep a byte such as 0xC4 from being sign-extended, which would set
  // all the higher bits of the result.
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}
int32_t Long(std::string_view bytes, size_t at) {
  // Joined as unsigned, so that the shift cannot overflow a signed type: C4 FF FF FF gives 0xFFC4
  // and 0xFFFF, hence 0xFFFFFFC4, which is -60.
  return static_cast<int32_t>(static_cast<uint32_t>(Word(bytes, at)) | static_cast<uint32_t>(Word(bytes, at + 2))
                                                                           << 16);
}

/// Month, week of the month, day of week and hour of a change date.
struct Change {
  int Month, Week, DayOfWeek, Hour;
  bool operator==(const Change&) const = default;
};
Change ChangeAt(std::string_view bytes, size_t at) {
  EXPECT_EQ(Word(bytes, at), 0) << "year";
  // In the record the day of week (at + 4) comes before the week (at + 6), the reverse of their
  // order in Change.
  return {Word(bytes, at + 2), Word(bytes, at + 6), Word(bytes, at + 4), Word(bytes, at + 8)};
}

FileTime At(std::string_view text) { return *ConvertVCALTimetoFILETIME(text); }

TEST(ActiveSyncTimeZone, WritesAndReadsTheRecordsOfRealZones) {
  const struct {
    std::string_view Name;
    int32_t Bias;
    Change Standard, Daylight;
    int32_t DaylightBias;
    std::string_view January, July;  // offsets in force
  } cases[] = {
      {"W. Europe Standard Time", -60, {10, 5, 0, 3}, {3, 5, 0, 2}, -60, "+0100", "+0200"},
      {"Eastern Standard Time", 300, {11, 1, 0, 2}, {3, 2, 0, 2}, -60, "-0500", "-0400"},
      {"AUS Eastern Standard Time", -600, {4, 1, 0, 3}, {10, 1, 0, 2}, -60, "+1100", "+1000"},
      {"India Standard Time", -330, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, "+0530", "+0530"},
  };
  for (const auto& zone : cases) {
    SCOPED_TRACE(zone.Name);
    const auto named = VCAL_GetNamedTimeZone(zone.Name);
    ASSERT_TRUE(named);
    const std::string bytes = AS_Convert_TQ_VCAL_TZ(*named).ToBytes();
    // The sum of the fields: bias 4, name 64, date 16, bias 4, then name 64, date 16 and bias 4
    // again. The offsets 68, 84, 88, 152 and 168 used below follow from it.
    ASSERT_EQ(bytes.size(), 172u);
    EXPECT_EQ(Long(bytes, 0), zone.Bias);
    EXPECT_EQ(Word(bytes, 4), zone.Name[0]);
    EXPECT_EQ(ChangeAt(bytes, 68), zone.Standard);
    EXPECT_EQ(Long(bytes, 84), 0);
    EXPECT_EQ(ChangeAt(bytes, 152), zone.Daylight);
    EXPECT_EQ(Long(bytes, 168), zone.DaylightBias);
    const bool has_daylight = zone.Daylight.Month != 0;
    EXPECT_EQ(Word(bytes, 88), has_daylight ? 'D' : 0);

    // And back, as a device sends it.
    const auto read = GetVCALTZFromString(ToBase64(bytes), true);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Name, zone.Name);
    // Mid-January and mid-July lie well away from the change dates. Sydney has its daylight time
    // in January, so the two halves of the year must not be taken as fixed.
    EXPECT_EQ(VCalendar_GetApplicableOffsetString(*read, At("20240115T120000Z"), TimeBasis::Utc), zone.January);
    EXPECT_EQ(VCalendar_GetApplicableOffsetString(*read, At("20240715T120000Z"), TimeBasis::Utc), zone.July);
    EXPECT_EQ(AS_Convert_TQ_VCAL_TZ(*read).ToBytes(), bytes);
  }
}

TEST(ActiveSyncTimeZone, ReadsOddRecordsWithinTheirBytes) {
  const auto empty = GetVCALTZFromString(ToBase64(std::string(172, '\0')), true);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Name, "");
  for (const std::string* offset : {&empty->Standard.OffsetFrom, &empty->Standard.OffsetTo, &empty->Daylight.OffsetFrom,
                                    &empty->Daylight.OffsetTo}) {
    EXPECT_EQ(*offset, "+0000");
  }

  // A name that fills its 32 characters ends there, and the date after it is still read.
  std::string bytes(172, '\0');
  for (size_t i = 0; i < 32; ++i) bytes[4 + 2 * i] = 'A';
  bytes[70] = 10;
  const auto long_name = GetVCALTZFromString(ToBase64(bytes), true);
  ASSERT_TRUE(long_name);
  // The 32 units leave no room for a terminator, so the reader has to stop by count; byte 70 is
  // the month of the date that follows at 68.
  EXPECT_EQ(long_name->Name, std::string(32, 'A'));
  EXPECT_EQ(long_name->Standard.Start.Month, 10);
  EXPECT_EQ(long_name->Standard.Start.Year, 2000);
  // The record's year is 0 here; the second argument decides whether it becomes 2000 or stays as
  // it is.
  EXPECT_EQ(GetVCALTZFromString(ToBase64(bytes), false)->Standard.Start.Year, 0);

  // A short record is read as far as it goes.
  const auto cut = GetVCALTZFromString(ToBase64("\xC4\xFF\xFF\xFF"), true);
  ASSERT_TRUE(cut);
  // Four bytes hold just the bias of -60, which is enough for the standard offset. An empty text,
  // by contrast, gives no zone at all.
  EXPECT_EQ(cut->Standard.OffsetTo, "+0100");

  EXPECT_FALSE(GetVCALTZFromString("not base64!", true));
  EXPECT_FALSE(GetVCALTZFromString("", true));
}

TEST(ActiveSyncTimeZone, WritesAZoneWithoutDaylightSavingWithoutDates) {
  TQ_VCAL_TZ zone{.Name = "Fixed"};
  zone.Standard.OffsetFrom = zone.Standard.OffsetTo = "+0300";
  zone.Standard.Start = {.Year = 1970, .Month = 1, .Day = 1};
  const AS_TimeZone record = AS_Convert_TQ_VCAL_TZ(zone);
  EXPECT_EQ(record.Bias, -180);
  // The start of 1970 has no rule behind it and is no yearly change, so it must not reach the
  // record as a date.
  EXPECT_EQ(record.StandardDate, SystemTime{});
  EXPECT_EQ(record.DaylightName, u"");
  EXPECT_EQ(record.StandardName, u"Fixed");
}

std::string PlusOneHour(std::u16string_view name = {}) {
  // Without a name the zone is written to calendar texts under the TZID Unk.
  return ToBase64(AS_TimeZone{.Bias = -60, .StandardName = std::u16string(name)}.ToBytes());
}

TEST(ActiveSyncTimeZone, MovesTheFirstEventIntoTheZone) {
  const std::string event =
      "BEGIN:VEVENT\r\nDTSTART:20240311T233000Z\r\nDTEND:20240312T003000Z\r\n"
      "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nEND:VEVENT\r\n";
  std::string text = Concat("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n", event, event, "END:VCALENDAR\r\n");
  ApplyVCALTZToVCalendar(text, *GetVCALTZFromString(PlusOneHour(), true));

  EXPECT_THAT(text, HasSubstr("VERSION:2.0\r\nBEGIN:VTIMEZONE\r\nTZID:Unk\r\n"));
  // 23:30 UTC on Monday 11 March is 00:30 on Tuesday 12 March one hour east, so BYDAY has to move
  // with the date, and the times lose their Z.
  EXPECT_THAT(text, HasSubstr("END:VTIMEZONE\r\nBEGIN:VEVENT\r\nDTSTART;TZID=\"Unk\":20240312T003000\r\n"
                              "DTEND;TZID=\"Unk\":20240312T013000\r\nRRULE:FREQ=WEEKLY;BYDAY=TU"));
  // The second event is not the first one's to change.
  EXPECT_THAT(text, HasSubstr("END:VEVENT\r\n" + event));

  // A zone that the text has already is replaced, and so is the TZID.
  std::string zoned =
      "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Old\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\n"
      "DTSTART;TZID=\"Old;x\";VALUE=DATE-TIME:20240311T120000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  ApplyVCALTZToVCalendar(zoned, *GetVCALTZFromString(PlusOneHour(u"Plus\r\nOne\""), true));
  EXPECT_THAT(zoned, Not(HasSubstr("Old")));
  // The line break is taken out of the name, so the TZID stays on one line. The quotation mark is
  // dropped only where the name stands inside quotes, as a parameter.
  EXPECT_THAT(zoned, HasSubstr("\r\nTZID:PlusOne\"\r\n"));
  EXPECT_THAT(zoned, HasSubstr("\r\nDTSTART;TZID=\"PlusOne\";VALUE=DATE-TIME:20240311T130000\r\n"));
  EXPECT_EQ(zoned.find("BEGIN:VTIMEZONE"), zoned.rfind("BEGIN:VTIMEZONE"));
}

TEST(ActiveSyncTimeZone, GivesTheCalendarsZoneAndTheOffsetAtTheStart) {
  const std::string text =
      "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
      "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\n"
      "DTSTART;TZID=Europe/Berlin:20240701T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  const auto zone = GetAppointmentTimezoneString(text, At("20240701T080000Z"));
  ASSERT_TRUE(zone);
  // Minutes east of UTC at the given time, in summer here, while the record's bias counts the
  // other way and without daylight saving: 120 against -60.
  EXPECT_EQ(zone->Offset, 120);
  const std::string bytes = *FromBase64(zone->Value);
  EXPECT_EQ(Long(bytes, 0), -60);
  // BYDAY=-1SU, the last Sunday, becomes week 5 and day 0.
  EXPECT_EQ(ChangeAt(bytes, 68), (Change{10, 5, 0, 3}));
  EXPECT_EQ(ChangeAt(bytes, 152), (Change{3, 5, 0, 2}));

  EXPECT_FALSE(GetAppointmentTimezoneString("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
}

}  // namespace
}  // namespace ombrelin
