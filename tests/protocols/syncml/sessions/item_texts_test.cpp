/*
 * Checks how a stored card, event or task is turned into the text that one device receives. The
 * caller names the device, the content type and the version, and the formatter looks up the
 * capabilities recorded for that device. Without any, the text gets only the general adjustments;
 * with them, properties that the device does not list are dropped. The capabilities must therefore
 * be saved, loaded and registered before a format call, which the fixture's Device does. Other
 * tests call the helpers for addresses, line breaks and capability queries directly.
 */
#include "protocols/syncml/sessions/item_texts.h"

#include <gmock/gmock.h>

#include "protocols/syncml/sessions/device_data.h"
#include "protocols/syncml/sessions/device_info.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Most lines feed a check: two addresses, one of them preferred, a phone number with a needless
// VOICE, a birthday with a time of day, and an extension that few devices list.
constexpr std::string_view kCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jo\r\nFN:Jo Doe\r\nEMAIL;TYPE=WORK:jo@example.test\r\n"
    "EMAIL;PREF;X-OLD:old@example.test\r\nTEL;CELL;VOICE:+49 1\r\nBDAY:1990-05-01T00:00:00Z\r\nNOTE:hello\r\n"
    "X-FOO:bar\r\nEND:VCARD\r\n";

// A SyncML 1.2 client that knows a few properties of a card, and a calendar without zones.
constexpr std::string_view kNestedDevInf =
    "<DevInf><VerDTD>1.2</VerDTD><DevID>phone</DevID><DataStore><SourceRef>card</SourceRef><CTCap>"
    "<CTType>text/x-vcard</CTType><VerCT>2.1</VerCT>"
    "<Property><PropName>BEGIN</PropName><ValEnum>VCARD</ValEnum></Property>"
    "<Property><PropName>END</PropName><ValEnum>VCARD</ValEnum></Property>"
    "<Property><PropName>VERSION</PropName><ValEnum>2.1</ValEnum></Property>"
    "<Property><PropName>N</PropName></Property><Property><PropName>FN</PropName></Property>"
    "<Property><PropName>TEL</PropName><ValEnum>none-of-these</ValEnum></Property>"
    "<Property><PropName>NOTE</PropName></Property></CTCap></DataStore>"
    "<DataStore><SourceRef>calendar</SourceRef><CTCap><CTType>text/x-vcalendar</CTType><VerCT>2.0</VerCT>"
    "<Property><PropName>BEGIN</PropName><ValEnum>VCALENDAR</ValEnum><ValEnum>VEVENT</ValEnum></Property>"
    "<Property><PropName>END</PropName><ValEnum>VCALENDAR</ValEnum><ValEnum>VEVENT</ValEnum></Property>"
    "<Property><PropName>VERSION</PropName><ValEnum>2.0</ValEnum></Property>"
    "<Property><PropName>DTSTART</PropName></Property><Property><PropName>SUMMARY</PropName></Property>"
    "</CTCap></DataStore></DevInf>";

// A SyncML 1.1 client lists its properties flat, after the type.
constexpr std::string_view kFlatDevInf =
    "<DevInf><VerDTD>1.1</VerDTD><DevID>old</DevID><DataStore><SourceRef>tasks</SourceRef></DataStore><CTCap>"
    "<CTType>text/x-vcalendar</CTType><PropName>BEGIN</PropName><ValEnum>VCALENDAR</ValEnum><ValEnum>VTODO</ValEnum>"
    "<PropName>VERSION</PropName><ValEnum>1.0</ValEnum><PropName>SUMMARY</PropName>"
    "<CTType>text/x-vcard</CTType><PropName>VERSION</PropName><ValEnum>2.1</ValEnum><PropName>FN</PropName>"
    "</CTCap></DevInf>";

class ItemTextsTest : public testing::Test {
 protected:
  // The order matters: the capabilities are written first, then loaded into a new record, and the
  // record is registered last so that the formatters can find it by identity. Expectations are
  // used instead of assertions because a function that returns a value cannot hold a fatal one.
  DeviceIdentity Device(std::string_view id, std::string_view devinf) {
    const DeviceIdentity device{"po", "jo", std::string(id)};
    EXPECT_TRUE(SaveDevInfToDisk(device, devinf, false));
    auto record = std::make_shared<SYNCML_DEVICEDATA_PACK>(device);
    record->LoadDevInfFromDisk();
    DeviceDataMgr().AddSyncMLDeviceDataPack(record);
    return device;
  }

  ItemSandbox sandbox_;
};

TEST_F(ItemTextsTest, ACardIsMendedForPhonesAndCutToWhatTheClientLists) {
  // Nothing is recorded for this id, so only the general adjustments show.
  const DeviceIdentity unknown{"po", "jo", "nobody"};
  const auto plain = FormatVCard(kCard, unknown, "text/x-vcard", "2.1");
  ASSERT_TRUE(plain);
  // For 2.1 the number loses VOICE and the birthday its time. The preferred address leaves its old
  // line and returns as an INTERNET address, the last property of the card.
  EXPECT_THAT(*plain, AllOf(HasSubstr("VERSION:2.1\r\n"), HasSubstr("\r\nTEL;CELL:+49 1\r\n"),
                            HasSubstr("\r\nBDAY:1990-05-01\r\n"), Not(HasSubstr("EMAIL;PREF")),
                            HasSubstr("\r\nEMAIL;TYPE=WORK:jo@example.test\r\n"),
                            HasSubstr("\r\nEMAIL;INTERNET:old@example.test\r\nEND:VCARD"), HasSubstr("X-FOO:bar")));
  // Version 3.0 keeps the preferred line, and each address once.
  const auto current = FormatVCard(kCard, unknown, "text/vcard", "3.0");
  ASSERT_TRUE(current);
  // The INTERNET form belongs to 2.1 only.
  EXPECT_THAT(*current, AllOf(HasSubstr("old@example.test"), Not(HasSubstr("EMAIL;INTERNET"))));

  const auto filtered = FormatVCard(kCard, Device("phone", kNestedDevInf), "text/x-vcard", "2.1");
  ASSERT_TRUE(filtered);
  // The client lists neither EMAIL, BDAY nor X-FOO, so these go. TEL stays although its listed
  // value does not match the line: an unknown value must not cost the user a phone number.
  EXPECT_THAT(*filtered, AllOf(StartsWith("BEGIN:VCARD\r\nVERSION:2.1\r\n"), HasSubstr("\r\nFN:Jo Doe\r\n"),
                               HasSubstr("\r\nTEL;CELL:+49 1\r\n"), HasSubstr("\r\nNOTE:hello\r\n"),
                               Not(HasSubstr("X-FOO")), Not(HasSubstr("EMAIL")), Not(HasSubstr("BDAY"))));
  // An empty card gives no text at all, not an empty one.
  EXPECT_FALSE(FormatVCard("", unknown, "text/x-vcard", "2.1"));
}

TEST_F(ItemTextsTest, AnInternetAddressIsAddedOnlyWhereThereIsNone) {
  // The single address is copied to a new line right after it, and the plain line feeds of the
  // input are kept.
  EXPECT_EQ(VCard_DuplicateEmailAddress("BEGIN:VCARD\nEMAIL;HOME:a@b\nEND:VCARD\n"),
            "BEGIN:VCARD\nEMAIL;HOME:a@b\nEMAIL;INTERNET:a@b\nEND:VCARD\n");
  // Of two addresses the copy is made from c@d, whose line is marked PREF, and not from the first
  // in the card.
  EXPECT_EQ(VCard_DuplicateEmailAddress("BEGIN:VCARD\nEMAIL;OTHER:a@b\nEMAIL;PREF;HOME:c@d\nEND:VCARD\n"),
            "BEGIN:VCARD\nEMAIL;OTHER:a@b\nEMAIL;PREF;HOME:c@d\nEMAIL;INTERNET:c@d\nEND:VCARD\n");
  constexpr std::string_view kHasOne = "BEGIN:VCARD\r\nEMAIL;INTERNET:a@b\r\nEND:VCARD\r\n";
  // An INTERNET address is there already, so the text comes back unchanged.
  EXPECT_EQ(VCard_DuplicateEmailAddress(kHasOne), kHasOne);
}

TEST_F(ItemTextsTest, AClientWithoutZonesGetsTheOffsetsInItsTimes) {
  constexpr std::string_view kEvent =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\n"
      "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
      "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
      "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:1\r\n"
      "DTSTART;TZID=Europe/Berlin:20250115T100000\r\nSUMMARY:team\r\nLOCATION:room\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  // The client's BEGIN values are VCALENDAR and VEVENT. VTIMEZONE is not among them, so the zone
  // block cannot be sent and the start time may no longer refer to it.
  const auto sent = FormatVCalendar(kEvent, Device("phone", kNestedDevInf), "text/x-vcalendar", "2.0");
  ASSERT_TRUE(sent);
  // In January Berlin is an hour ahead of UTC, so 10:00 keeps its clock time and gains +0100. UID
  // and LOCATION are absent because the client does not list them.
  EXPECT_THAT(*sent, AllOf(Not(HasSubstr("VTIMEZONE")), HasSubstr("\r\nDTSTART:20250115T100000+0100\r\n"),
                           HasSubstr("\r\nSUMMARY:team\r\n"), Not(HasSubstr("LOCATION")), Not(HasSubstr("UID"))));
}

TEST_F(ItemTextsTest, EachItemOfASeriesHoldsItsOwnEventsInTheDevicesVersion) {
  // One series with one exclusion, 1 April, and one moved instance, 8 April, all in UTC so that no
  // zone is involved.
  constexpr std::string_view kSeries =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:w\r\nDTSTART:20300318T080000Z\r\nSUMMARY:Stand-up\r\n"
      "RRULE:FREQ=WEEKLY;COUNT=6\r\nEXDATE:20300401T070000Z\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:w\r\n"
      "RECURRENCE-ID:20300408T070000Z\r\nDTSTART:20300408T090000Z\r\nSUMMARY:Later\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  const DeviceIdentity unknown{"po", "jo", "nobody"};
  const EventPart series{.Holds = EventPart::Kind::Series};
  // The index counts the moved instances from zero. This text has one, so index 1, used further
  // down, finds nothing.
  const EventPart moved{.Holds = EventPart::Kind::Moved, .Moved = 0};

  // 1.0 has no recurrence id: its series excludes the moved Monday, which names its occurrence in an extension.
  const auto old_series = FormatVCalendar(kSeries, unknown, "text/x-vcalendar", "1.0", series);
  ASSERT_TRUE(old_series);
  // Both exclusions share one line, separated by a semicolon: first the series' own, then the
  // original start of the moved instance. Without the second, the device would show that Monday
  // twice, at its old time and at its new one.
  EXPECT_THAT(*old_series, AllOf(HasSubstr("EXDATE:20300401T070000Z;20300408T070000Z"), Not(HasSubstr("Later")),
                                 HasSubstr("SUMMARY:Stand-up")));
  const auto old_moved = FormatVCalendar(kSeries, unknown, "text/x-vcalendar", "1.0", moved);
  ASSERT_TRUE(old_moved);
  // The item holds the moved event alone. With the rule in it as well, the device would repeat the
  // exception.
  EXPECT_THAT(*old_moved, AllOf(HasSubstr("X-RECURRENCE-ID:20300408T070000Z"), HasSubstr("SUMMARY:Later"),
                                Not(HasSubstr("Stand-up")), Not(HasSubstr("RRULE"))));

  // 2.0 keeps its own forms, one event to an item.
  const auto new_series = FormatVCalendar(kSeries, unknown, "text/calendar", "2.0", series);
  ASSERT_TRUE(new_series);
  // The line end after the first date shows that the moved occurrence was not appended, as it is
  // for 1.0.
  EXPECT_THAT(*new_series, AllOf(HasSubstr("EXDATE:20300401T070000Z\r\n"), Not(HasSubstr("RECURRENCE-ID"))));
  // An empty string stands in for a missing result, so a failure shows up as a mismatch and not as
  // an access to an empty optional.
  EXPECT_THAT(FormatVCalendar(kSeries, unknown, "text/calendar", "2.0", moved).value_or(""),
              AllOf(HasSubstr("RECURRENCE-ID:20300408T070000Z"), Not(HasSubstr("RRULE"))));

  // An instance that the text does not move is not sent, and SIF carries the series whole.
  EXPECT_FALSE(
      FormatVCalendar(kSeries, unknown, "text/calendar", "2.0", {.Holds = EventPart::Kind::Moved, .Moved = 1}));
  EXPECT_FALSE(FormatVCalendar(kSeries, unknown, "text/x-s4j-sife", "1.0", moved));
}

TEST_F(ItemTextsTest, AMultiLineDescriptionBecomesOneQuotedPrintableLine) {
  std::string text = "BEGIN:VEVENT\r\nDESCRIPTION:first\r\n second\r\nEND:VEVENT\r\n";
  // Works on the string in place and returns whether it changed it. A line end followed by a space
  // is only a fold, so both are removed and the two parts join without a gap.
  EXPECT_TRUE(VCalendar_QPEncodeLineBreaks(text));
  EXPECT_EQ(text, "BEGIN:VEVENT\r\nDESCRIPTION;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:firstsecond\r\nEND:VEVENT\r\n");

  // The bare line feed before the fold is a break in the text itself. It has to survive, so it is
  // encoded as =0D=0A while the fold disappears.
  std::string paragraphs = "BEGIN:VEVENT\r\nDESCRIPTION:first\n\r\n second\r\nEND:VEVENT\r\n";
  EXPECT_TRUE(VCalendar_QPEncodeLineBreaks(paragraphs));
  EXPECT_THAT(paragraphs, HasSubstr("DESCRIPTION;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:first=0D=0Asecond\r\n"));

  std::string one_line = "BEGIN:VEVENT\r\nDESCRIPTION:just one\r\nEND:VEVENT\r\n";
  // A description on one line needs no encoding, and the result says that nothing was done.
  EXPECT_FALSE(VCalendar_QPEncodeLineBreaks(one_line));
  EXPECT_THAT(one_line, HasSubstr("DESCRIPTION:just one\r\n"));
}

TEST_F(ItemTextsTest, SifClientsGetDocumentsInsteadOfText) {
  constexpr std::string_view kEvent =
      "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:20250303T090000Z\r\nSUMMARY:a\\, b\r\n"
      "END:VEVENT\r\nEND:VCALENDAR\r\n";
  // The content type alone selects the SIF form; no capabilities are recorded for this device.
  const auto sif = FormatVCalendar(kEvent, {"po", "jo", "x"}, "text/x-s4j-sife", "1.0");
  ASSERT_TRUE(sif);
  // The backslash before the comma is an escape of the calendar format, so it is resolved before
  // the summary goes into the XML.
  EXPECT_THAT(*sif, AllOf(StartsWith("<appointment>"), HasSubstr("<Subject><![CDATA[a, b]]></Subject>")));
  constexpr std::string_view kTask =
      "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\nSUMMARY:call\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  EXPECT_THAT(FormatVTODO(kTask, {"po", "jo", "x"}, "text/x-s4j-sift", "1.0").value_or(""),
              HasSubstr("<Subject><![CDATA[call]]></Subject>"));
}

TEST_F(ItemTextsTest, TheFlatFormListsWhatEachTypeAllows) {
  // This client has a tasks store and allows VTODO as a BEGIN value, so both questions get a yes;
  // the nested client has neither.
  const DeviceIdentity old = Device("old", kFlatDevInf);
  EXPECT_TRUE(SyncMLServer_TaskDataStoreExistsInClientDevInf(old));
  EXPECT_TRUE(SyncMLServer_TaskBeginPropExistsInClientDevInf(old));
  EXPECT_FALSE(SyncMLServer_TaskDataStoreExistsInClientDevInf(Device("phone", kNestedDevInf)));
  EXPECT_FALSE(SyncMLServer_TaskBeginPropExistsInClientDevInf(Device("phone", kNestedDevInf)));

  DevInfCap query("old");
  ASSERT_TRUE(query.BindDevInf(kFlatDevInf));
  // The type is listed, but only with version 2.1, so asking for 3.0 fails. Later queries are
  // answered from the type that was bound last.
  EXPECT_FALSE(query.BindCTCap("text/x-vcard", "3.0"));
  ASSERT_TRUE(query.BindCTCap("text/x-vcard", "2.1"));
  // FN lists no values, which leaves it open to any value.
  EXPECT_TRUE(query.CTCapPropValueExists("FN", "", "Jo", "2.1"));
  // SUMMARY is listed, but under the calendar type, and must not leak into the card's properties.
  EXPECT_FALSE(query.CTCapPropValueExists("SUMMARY", "", "x", "2.1"));
  // Binding again, here without a version, switches the same query object to another type.
  ASSERT_TRUE(query.BindCTCap("text/x-vcalendar"));
  // BEGIN does list its values: VTODO is one of them and VEVENT is not, so the device takes tasks
  // but no events.
  EXPECT_TRUE(query.CTCapPropValueExists("BEGIN", "", "VTODO", "1.0"));
  EXPECT_FALSE(query.CTCapPropValueExists("BEGIN", "", "VEVENT", "1.0"));
  // FN was accepted a moment ago for the card; now that the calendar type is bound, it is not.
  EXPECT_FALSE(query.CTCapPropValueExists("FN", "", "Jo", "1.0"));
}

}  // namespace
}  // namespace ombrelin
