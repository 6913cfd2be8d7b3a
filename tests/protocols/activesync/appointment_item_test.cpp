// Appointments through a real calendar folder: from a device into the store, and back out.
#include "protocols/activesync/items/appointment_item.h"

#include <gmock/gmock.h>

#include "formats/wbxml/activesync_codec.h"
#include "foundation/base64.h"
#include "foundation/encoded_words.h"
#include "http/request_record.h"
#include "protocols/activesync/activesync_handler.h"
#include "protocols/activesync/items/activesync_time_zone.h"
#include "protocols/activesync/items/appointment_text.h"
#include "protocols/activesync/request.h"
#include "store/index/index_rows.h"
#include "store/items/calendar/calendar_import.h"
#include "store/items/item_values.h"
#include "support/http_requests.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Gives the Base64 record of a zone as a device would send it. The lookup is dereferenced
// unchecked, so the name has to be one that VCAL_GetNamedTimeZone knows.
std::string ZoneOf(std::string_view windows_name) {
  return ToBase64(AS_Convert_TQ_VCAL_TZ(*VCAL_GetNamedTimeZone(windows_name)).ToBytes());
}

/// One element with its text.
std::string E(std::string_view name, std::string_view text) { return Concat("<", name, ">", text, "</", name, ">"); }

/// What a device reads: the elements that were written, with their prefixes.
class Answer {
 public:
  // The elements come as siblings without a common parent, so they are wrapped in one to make a
  // document that can be parsed.
  explicit Answer(std::string_view xml) : document_(*XmlDocument::Parse(Concat("<A>", xml, "</A>"))) {}

  XmlNode Root() const { return document_.Root(); }
  // The marker tells a missing element from an empty one, which would read as an empty string.
  std::string operator[](std::string_view name) const { return Root().ChildText(name).value_or("(none)"); }
  bool Has(std::string_view name) const { return static_cast<bool>(Root().Child(name)); }

 private:
  XmlDocument document_;
};

/// Every element that was written has a token, so none is dropped on the way to the device.
void ExpectEncodable(XmlNode parent) {
  // Only the two pages added here are at hand for the lookup, so an element of a further page
  // would fail unless its page were added too. The wrapper itself is not looked up, since the loop
  // starts with its children.
  AS_PageSet pages;
  pages.Add(AS_CodePage::Calendar);
  pages.Add(AS_CodePage::AirSyncBase);
  for (const XmlNode node : parent.Children()) {
    EXPECT_TRUE(GetWBXMLByte(pages, "AirSync", node.Name())) << node.Name();
    ExpectEncodable(node);
  }
}

std::string Text(XmlNode node, std::string_view name) { return node.ChildText(name).value_or("(none)"); }

class AppointmentTest : public testing::Test {
 protected:
  // Runs before sandbox_ is destroyed, because members go after the body of the destructor;
  // ActiveSync is thus shut down while its sandbox still stands.
  ~AppointmentTest() override { UnInitialize_ActiveSync(); }

  /// What a Sync Add or Change does with the elements: apply them to the item and commit it.
  static void Apply(std::string_view id, std::string_view elements, UpdateMode mode = UpdateMode::Discrete,
                    std::string_view device_type = "iPhone") {
    // Each call takes a fresh snapshot of the folder and saves it again, so successive calls build
    // on one another through the store alone. A failed ASSERT leaves this function but not the
    // test that called it.
    STOREINDEXTYPE index;
    ASSERT_TRUE(StoreIndex_GetSnapshot(index, "po", "jo", "Calendar"));
    // Serves for a new id and for one that is there already: a second Apply with the same id goes
    // on with the stored item, which the tests of partial updates rely on.
    std::optional<IndexItem> item = StoreIndex_CreateItem(index, id);
    ASSERT_TRUE(item);
    const auto document = XmlDocument::Parse(Concat("<ApplicationData>", elements, "</ApplicationData>"));
    ASSERT_TRUE(document);
    ASSERT_TRUE(AS_SetAppointmentProperties(index, *item, document->Root(), mode, device_type));
    ASSERT_TRUE(StoreIndex_SaveChanges(index));
  }

  /// What a device of that version and type is sent for the item.
  static std::optional<std::string> Written(std::string_view id, std::string_view version = "14.0",
                                            std::string_view device_type = "iPhone") {
    // The request is built from raw text, because the device type is taken from the query and the
    // protocol version from a header, and both have an effect on what is written.
    MESSAGECOMMANDPACK command = InitMessageCommandPack(
        RawRequest(Concat("POST /Microsoft-Server-ActiveSync?Cmd=Sync&DeviceId=Phone&DeviceType=", device_type),
                   Concat("MS-ASProtocolVersion: ", version, "\r\n")));
    command.Postoffice = "po";
    command.Mailbox = "jo";
    AS_HTTPRequest request(command);
    const DeviceOptions options;
    STOREINDEXTYPE index;
    // EXPECT and not ASSERT, since the latter can only be used in a function that returns void.
    EXPECT_TRUE(StoreIndex_GetSnapshot(index, "po", "jo", "Calendar"));
    const auto data = AS_GetAppointmentAsString(index, id, {.Request = request, .Options = options});
    if (!data) return std::nullopt;
    return data->Xml.Xml();
  }

  static Answer Read(std::string_view id, std::string_view version = "14.0", std::string_view device_type = "iPhone") {
    const auto xml = Written(id, version, device_type);
    EXPECT_TRUE(xml) << id;
    // If nothing was written, the failure is recorded and an empty answer returned, so the lookups
    // that follow give the marker for missing elements instead of dereferencing nothing.
    return Answer(xml.value_or(""));
  }

  /// The item as the store keeps it.
  IndexItem Stored(std::string_view id) const {
    const auto folder = sandbox_.Open("/Calendar");
    EXPECT_TRUE(folder->SelectItem(id)) << id;
    return folder->CurrentItem();
  }

  std::string Property(std::string_view id, std::string_view name) const {
    // Values are compared after RemoveQPMarkup, so that expectations can be written as plain text
    // such as Grüße. A property that is missing reads as an empty string, the same as one that was
    // cleared.
    return RemoveQPMarkup(StoreItem_GetText(Stored(id), name).value_or(""));
  }

  // GoogleTest makes a new fixture for each test, so the ids used in one test never meet those of
  // another.
  ItemSandbox sandbox_{"ActiveSync = 1"};
};

// Tuesdays at 00:30 in Berlin from 12 March 2024: Mondays in UTC, at 23:30 in winter and 22:30 in summer. The
// occurrence of 2 April, after the change, is moved; that of 19 March is deleted.
const std::string kBerlinSeries =
    Concat(E("TimeZone", ZoneOf("W. Europe Standard Time")), E("StartTime", "20240311T233000Z"),
           E("EndTime", "20240312T003000Z"), E("Subject", "Weekly"), E("UID", "series-1"), E("BusyStatus", "2"),
           E("Reminder", "15"),
           E("Recurrence", Concat(E("Recurrence_Type", "1"), E("Recurrence_Interval", "1"),
                                  E("Recurrence_DayOfWeek", "4"), E("Recurrence_Occurrences", "6"))),
           E("Exceptions",
             Concat(E("Exception", Concat(E("Exception_StartTime", "20240401T223000Z"), E("Subject", "Verschoben ä"),
                                          E("StartTime", "20240402T080000Z"), E("EndTime", "20240402T090000Z"))),
                    E("Exception", Concat(E("Exception_StartTime", "20240318T233000Z"), E("Exception_Deleted", "1"))))),
           E("Body", Concat(E("Type", "1"), E("Data", "Agenda"))));

TEST_F(AppointmentTest, KeepsAWeeklySeriesWithExceptionsAcrossTheChangeToSummerTime) {
  Apply("S1.EML", kBerlinSeries);

  EXPECT_EQ(Property("S1.EML", "PR_START_DATE"), "2024-03-11T23:30:00");
  // In these masks Sunday is 1, Monday 2, Tuesday 4 and Wednesday 8. The device sent 4 for its
  // Tuesday, and the store holds 2 to match the UTC start.
  EXPECT_EQ(Property("S1.EML", "PR_BNP_RecurrenceDayOfWeekMask"), "2");  // Monday, the UTC day
  EXPECT_EQ(Property("S1.EML", "PR_BNP_IsRecurring"), "1");
  // Six occurrences are an end, although no end date was sent.
  EXPECT_EQ(Property("S1.EML", "PR_BNP_NoEndDate"), "0");
  EXPECT_EQ(Property("S1.EML", "PR_BNP_ExDate"), "20240318T233000Z");
  const std::string calendar = Property("S1.EML", "PR_BNP_vCalendar");
  // The calendar text keeps the wall clock of the zone: 23:30 UTC plus one hour is 00:30 on the
  // 12th, and BYDAY names Tuesday again. Column and text thus differ by a day on purpose.
  EXPECT_THAT(calendar, HasSubstr("\r\nDTSTART;TZID=\"W. Europe Standard Time\":20240312T003000\r\n"));
  EXPECT_THAT(calendar, HasSubstr("BYDAY=TU"));
  // The moved occurrence is tied to the series by the same UID and by its original start in UTC,
  // not by the start it was moved to.
  EXPECT_THAT(calendar, HasSubstr("\r\nRECURRENCE-ID:20240401T223000Z\r\nUID:series-1\r\n"));
  EXPECT_EQ(calendar.find("RECURRENCE-ID"), calendar.rfind("RECURRENCE-ID")) << "the deleted one has no event";

  const Answer answer = Read("S1.EML");
  ExpectEncodable(answer.Root());
  EXPECT_EQ(answer["Calendar:TimeZone"], ZoneOf("W. Europe Standard Time"));
  EXPECT_EQ(answer["Calendar:StartTime"], "20240311T233000Z");
  EXPECT_EQ(answer["Calendar:EndTime"], "20240312T003000Z");
  EXPECT_EQ(answer["Calendar:UID"], "series-1");
  EXPECT_EQ(answer["Calendar:BusyStatus"], "2");
  EXPECT_EQ(answer["Calendar:Reminder"], "15");
  EXPECT_EQ(answer["Calendar:AllDayEvent"], "0");
  EXPECT_EQ(Text(answer.Root().Child("AirSyncBase:Body"), "AirSyncBase:Data"), "Agenda");

  const XmlNode recurrence = answer.Root().Child("Calendar:Recurrence");
  EXPECT_EQ(Text(recurrence, "Calendar:Recurrence_Type"), "1");
  // The day goes back to the device's own zone, so the stored 2 is sent as 4.
  EXPECT_EQ(Text(recurrence, "Calendar:Recurrence_DayOfWeek"), "4");
  EXPECT_EQ(Text(recurrence, "Calendar:Recurrence_Occurrences"), "6");
  // The end is given by a count here, so no end date may go out beside it.
  EXPECT_FALSE(recurrence.Child("Calendar:Recurrence_Until"));

  const auto exceptions = answer.Root().Child("Calendar:Exceptions").Children();
  ASSERT_EQ(exceptions.size(), 2u);
  // The deleted occurrence comes first, although the device sent the moved one first; the indexes
  // below depend on that order.
  EXPECT_EQ(Text(exceptions[0], "Calendar:Exception_StartTime"), "20240318T233000Z");
  EXPECT_EQ(Text(exceptions[0], "Calendar:Exception_Deleted"), "1");
  EXPECT_EQ(Text(exceptions[1], "Calendar:Exception_StartTime"), "20240401T223000Z");
  EXPECT_EQ(Text(exceptions[1], "Calendar:Subject"), "Verschoben ä");
  EXPECT_EQ(Text(exceptions[1], "Calendar:StartTime"), "20240402T080000Z");
  EXPECT_EQ(Text(exceptions[1], "Calendar:EndTime"), "20240402T090000Z");
  EXPECT_FALSE(exceptions[1].Child("Calendar:AllDayEvent"));

  // A device that writes back what it was sent changes nothing.
  const auto without_stamps = [](std::string text) {
    // Both stamps may differ from one write to the next, so they are cut out before comparing.
    // Each search starts from the beginning of the shortened text and the loop ends when nothing
    // is found, so the stamp of an exception goes as well as that of the series.
    for (size_t at; (at = text.find("LAST-MODIFIED:")) != npos;) text.erase(at, text.find("\r\n", at) + 2 - at);
    for (size_t at; (at = text.find("<Calendar:DTStamp>")) != npos;) {
      const std::string_view end = "</Calendar:DTStamp>";
      text.erase(at, text.find(end, at) + end.size() - at);
    }
    return text;
  };
  // Both texts have to be taken before the echo is applied, or the comparison would set the new
  // state against itself.
  const std::string calendar_before = without_stamps(Property("S1.EML", "PR_BNP_vCalendar"));
  const std::string answer_before = without_stamps(*Written("S1.EML"));
  std::string echoed;
  // Writing the children one by one leaves out the wrapper of Answer. The prefixes are removed as
  // well, because Apply takes the elements by their bare names.
  for (XmlNode node = answer.Root().FirstChild(); node; node = node.NextSibling()) {
    AS_Writer xml;
    node.WriteTo(xml);
    echoed += StringReplaceAll(StringReplaceAll(xml.Xml(), "Calendar:", ""), "AirSyncBase:", "");
  }
  Apply("S1.EML", echoed, UpdateMode::KeepUid);
  EXPECT_EQ(without_stamps(Property("S1.EML", "PR_BNP_vCalendar")), calendar_before);
  EXPECT_EQ(without_stamps(*Written("S1.EML")), answer_before);
}

TEST_F(AppointmentTest, MovesDaysToTheUtcStartAndBack) {
  // Written in summer, a start at 00:30 is 22:30 UTC the day before; at 02:30 it stays on its day.
  const struct {
    // Sent is the value in the zone of the device, Stored the one that fits the start in UTC. In
    // the third row day 1 goes back to 31; in the fourth, 1 January goes back to 31 December,
    // hence month 12.
    std::string_view Start;
    std::string_view Type;
    std::string_view Field;
    std::string_view Sent;
    std::string_view Stored;
  } cases[] = {
      {"20240701T223000Z", "1", "Recurrence_DayOfWeek", "8", "4"},  // Wednesday to Tuesday
      {"20240702T003000Z", "1", "Recurrence_DayOfWeek", "8", "8"},
      {"20240701T223000Z", "2", "Recurrence_DayOfMonth", "1", "31"},
      {"20240101T233000Z", "5", "Recurrence_MonthOfYear", "1", "12"},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(Concat(sample.Start, " ", sample.Field));
    // A yearly rule needs its day as well as its month. It is the day 1 that makes the step back
    // cross into the month before.
    const std::string extra = sample.Field == "Recurrence_MonthOfYear" ? E("Recurrence_DayOfMonth", "1") : "";
    // All cases write to the same item, so each one also shows that the rule of the case before it
    // is replaced.
    Apply("D.EML",
          Concat(E("TimeZone", ZoneOf("W. Europe Standard Time")), E("StartTime", sample.Start),
                 E("EndTime", sample.Start),
                 E("Recurrence", Concat(E("Recurrence_Type", sample.Type), E(sample.Field, sample.Sent), extra))));
    const std::string stored_as = sample.Field == "Recurrence_DayOfWeek"    ? "PR_BNP_RecurrenceDayOfWeekMask"
                                  : sample.Field == "Recurrence_DayOfMonth" ? "PR_BNP_RecurrenceDayOfMonth"
                                                                            : "PR_BNP_RecurrenceMonthOfYear";
    EXPECT_EQ(Property("D.EML", stored_as), sample.Stored);
    // Reading has to undo the move exactly: whatever was stored, the device gets back the number
    // that it sent.
    EXPECT_EQ(Text(Read("D.EML").Root().Child("Calendar:Recurrence"), Concat("Calendar:", sample.Field)), sample.Sent);
  }
}

TEST_F(AppointmentTest, KeepsAllDayItemsOnTheWallClock) {
  // One hour east of UTC, without daylight saving.
  const std::string zone = ToBase64(AS_TimeZone{.Bias = -60, .StandardName = u"Plus One"}.ToBytes());
  Apply("A1.EML", Concat(E("TimeZone", zone), E("AllDayEvent", "1"), E("StartTime", "20240310T230000Z"),
                         E("EndTime", "20240311T230000Z"), E("Subject", "Holiday")));
  // 23:00 UTC plus one hour is midnight of 11 March, and that is what is stored. An item with
  // times keeps UTC in the same property, so its value cannot be read without knowing whether the
  // item lasts all day.
  EXPECT_EQ(Property("A1.EML", "PR_START_DATE"), "2024-03-11T00:00:00");
  EXPECT_EQ(Property("A1.EML", "PR_END_DATE"), "2024-03-12T00:00:00");
  // Only a date is written, without a time or a TZID, so the day stays the same in whatever zone
  // the text is read.
  EXPECT_THAT(Property("A1.EML", "PR_BNP_vCalendar"), HasSubstr("\r\nDTSTART;VALUE=DATE:20240311\r\n"));

  const Answer answer = Read("A1.EML");
  // On the way out the stored midnight is turned back into UTC with the zone kept for the item,
  // and the very record that came in is sent along.
  EXPECT_EQ(answer["Calendar:StartTime"], "20240310T230000Z");
  EXPECT_EQ(answer["Calendar:EndTime"], "20240311T230000Z");
  EXPECT_EQ(answer["Calendar:TimeZone"], zone);
  EXPECT_EQ(answer["Calendar:AllDayEvent"], "1");

  // Without a zone the times are taken as they come.
  Apply("A2.EML",
        Concat(E("AllDayEvent", "1"), E("StartTime", "2024-03-11T00:00:00.000Z"), E("EndTime", "20240312T000000Z")));
  // The start came with dashes and milliseconds and the end in the compact form; both notations
  // are read. Without a zone there is nothing to shift by, so midnight stays midnight.
  EXPECT_EQ(Property("A2.EML", "PR_START_DATE"), "2024-03-11T00:00:00");
  EXPECT_FALSE(Read("A2.EML").Has("Calendar:TimeZone"));
  EXPECT_EQ(Read("A2.EML")["Calendar:StartTime"], "20240311T000000Z");

  // One client is given the mailbox's zone for an all-day item that has none.
  const Answer outlook = Read("A2.EML", "14.0", "WindowsOutlook15");
  // The zone and the start have to change together: midnight of 11 March in Berlin is 23:00 UTC on
  // the 10th. The zone sent with an unshifted start would put the item one hour off.
  EXPECT_EQ(outlook["Calendar:TimeZone"], ZoneOf("W. Europe Standard Time"));
  EXPECT_EQ(outlook["Calendar:StartTime"], "20240310T230000Z");
}

TEST_F(AppointmentTest, KeepsAnAllDaySeriesAndItsExceptionsOnTheWallClock) {
  // Mondays from 11 March in Berlin. The Monday after the change to summer time moves to the Tuesday.
  Apply(
      "AS.EML",
      Concat(E("TimeZone", ZoneOf("W. Europe Standard Time")), E("AllDayEvent", "1"),
             E("StartTime", "20240310T230000Z"), E("EndTime", "20240311T230000Z"),
             E("Recurrence", Concat(E("Recurrence_Type", "1"), E("Recurrence_DayOfWeek", "2"))),
             E("Exceptions",
               Concat(E("Exception", Concat(E("Exception_StartTime", "20240317T230000Z"), E("Exception_Deleted", "1"))),
                      E("Exception", Concat(E("Exception_StartTime", "20240331T220000Z"),
                                            E("StartTime", "20240401T220000Z"), E("EndTime", "20240402T220000Z")))))));
  EXPECT_EQ(Property("AS.EML", "PR_START_DATE"), "2024-03-11T00:00:00");
  // Monday stays Monday, although the start in UTC falls on a Sunday; the day is moved only for
  // series with times.
  EXPECT_EQ(Property("AS.EML", "PR_BNP_RecurrenceDayOfWeekMask"), "2");
  // A bare date, since 17 March 23:00 UTC is midnight of the 18th in Berlin. It has to match the
  // date form of the start, as the EXDATE line below does.
  EXPECT_EQ(Property("AS.EML", "PR_BNP_ExDate"), "20240318");
  const std::string calendar = Property("AS.EML", "PR_BNP_vCalendar");
  EXPECT_THAT(calendar, HasSubstr("\r\nEXDATE;VALUE=DATE:20240318\r\n"));
  // The offset is that of each date and not that of the first occurrence: 31 March 22:00 UTC is
  // two hours behind midnight of 1 April, since summer time has begun by then. One hour would give
  // 23:00 on the day before.
  EXPECT_THAT(calendar, HasSubstr("\r\nDTSTART;VALUE=DATE:20240402\r\nDTEND;VALUE=DATE:20240403\r\n"
                                  "RECURRENCE-ID;VALUE=DATE:20240401\r\n"));

  const Answer answer = Read("AS.EML");
  EXPECT_EQ(answer["Calendar:StartTime"], "20240310T230000Z");
  EXPECT_EQ(Text(answer.Root().Child("Calendar:Recurrence"), "Calendar:Recurrence_DayOfWeek"), "2");
  const auto exceptions = answer.Root().Child("Calendar:Exceptions").Children();
  ASSERT_EQ(exceptions.size(), 2u);
  EXPECT_EQ(Text(exceptions[0], "Calendar:Exception_StartTime"), "20240317T230000Z");
  // Back to 22:00 UTC, while the deleted occurrence before the change goes out at 23:00.
  EXPECT_EQ(Text(exceptions[1], "Calendar:Exception_StartTime"), "20240331T220000Z");
  EXPECT_EQ(Text(exceptions[1], "Calendar:StartTime"), "20240401T220000Z");
  EXPECT_EQ(Text(exceptions[1], "Calendar:EndTime"), "20240402T220000Z");
  EXPECT_FALSE(exceptions[1].Child("Calendar:AllDayEvent"));

  // Days, masks and months of an all-day series are those of the wall clock, west of UTC too.
  const struct {
    // Start and End are midnights of the zone given in UTC. New York is at -0400 on 11 March 2024,
    // a day after its change, hence 04:00; 1 January in Berlin starts at 23:00 on 31 December.
    std::string_view Zone, Start, End, Rule;
    std::string_view Field, Value;
  } cases[] = {
      {"Eastern Standard Time", "20240311T040000Z", "20240312T040000Z",
       "<Recurrence_Type>1</Recurrence_Type><Recurrence_DayOfWeek>2</Recurrence_DayOfWeek>", "DayOfWeek", "2"},
      {"W. Europe Standard Time", "20231231T230000Z", "20240101T230000Z",
       "<Recurrence_Type>5</Recurrence_Type><Recurrence_DayOfMonth>1</Recurrence_DayOfMonth>"
       "<Recurrence_MonthOfYear>1</Recurrence_MonthOfYear>",
       "MonthOfYear", "1"},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.Zone);
    Apply("AY.EML", Concat(E("TimeZone", ZoneOf(sample.Zone)), E("AllDayEvent", "1"), E("StartTime", sample.Start),
                           E("EndTime", sample.End), E("Recurrence", sample.Rule)));
    const Answer series = Read("AY.EML");
    EXPECT_EQ(series["Calendar:StartTime"], sample.Start);
    EXPECT_EQ(Text(series.Root().Child("Calendar:Recurrence"), Concat("Calendar:Recurrence_", sample.Field)),
              sample.Value);
    // The start in UTC lies in December, yet month 1 and day 1 are kept, where a series with times
    // would be stored with month 12.
    if (sample.Field == "MonthOfYear") {
      EXPECT_EQ(Property("AY.EML", "PR_BNP_RecurrenceMonthOfYear"), "1");
      EXPECT_EQ(Text(series.Root().Child("Calendar:Recurrence"), "Calendar:Recurrence_DayOfMonth"), "1");
    }
  }
}

TEST_F(AppointmentTest, TakesAnEmptyZoneAsTheMailboxsAndKeepsItsDaysAsSent) {
  Apply("Z.EML", Concat(E("TimeZone", ToBase64(std::string(172, '\0'))), E("StartTime", "20240311T233000Z"),
                        E("EndTime", "20240312T003000Z"),
                        E("Recurrence", Concat(E("Recurrence_Type", "1"), E("Recurrence_DayOfWeek", "4"),
                                               E("Recurrence_Until", "20240430T000000Z")))));
  // The start is a Monday in UTC, and with the Berlin zone sent by name the mask would become 2.
  // With an empty record the 4 is stored as it came.
  EXPECT_EQ(Property("Z.EML", "PR_BNP_RecurrenceDayOfWeekMask"), "4");
  EXPECT_EQ(Property("Z.EML", "PR_BNP_NoEndDate"), "0");
  // The calendar text still needs a zone for its times, and takes the mailbox's.
  EXPECT_THAT(Property("Z.EML", "PR_BNP_vCalendar"), HasSubstr("TZID:W. Europe Standard Time\r\n"));
  EXPECT_EQ(Text(Read("Z.EML").Root().Child("Calendar:Recurrence"), "Calendar:Recurrence_Until"), "20240430T000000Z");
}

TEST_F(AppointmentTest, WritesAttendeesWithNamesThatTellThemApart) {
  const auto attendee = [](std::string_view name, std::string_view email, std::string_view status,
                           std::string_view type) {
    return E("Attendee", Concat(E("Attendee_Email", email), E("Attendee_Name", name), E("Attendee_Status", status),
                                E("Attendee_Type", type)));
  };
  const std::string attendees =
      E("Attendees", Concat(attendee("Al", "al@example.test", "3", "1"), attendee("Al", "bo@example.test", "4", "2"),
                            attendee("Al", "bo@example.test", "0", "3"),
                            attendee("Eve\r\nATTENDEE:MAILTO:x@evil.test", "eve@example.test", "2", "1")));
  Apply("M.EML", Concat(E("StartTime", "20240311T090000Z"), E("EndTime", "20240311T100000Z"), attendees,
                        E("Subject", "Hi\r\nATTENDEE:MAILTO:x@evil.test"), E("Location", "Here\nORGANIZER:x@evil.test"),
                        E("Organizer_Email", "jo@example.test"), E("Organizer_Name", "Jo")));
  // Every attendee is listed in the order sent, whatever the type, and an address that comes twice
  // is kept twice.
  EXPECT_EQ(Property("M.EML", "PR_ATTENDEES"), "al@example.test;bo@example.test;bo@example.test;eve@example.test");
  const std::string calendar = Property("M.EML", "PR_BNP_vCalendar");
  // A line break inside a name, subject or location must not begin a new line of the calendar,
  // where the rest would be read as a property of its own. The text may remain within the line, so
  // the checks look for it only after a line feed.
  EXPECT_THAT(calendar, Not(HasSubstr("\nATTENDEE:MAILTO:x@evil.test")));
  EXPECT_THAT(calendar, Not(HasSubstr("\nORGANIZER:x@evil.test")));
  EXPECT_THAT(calendar,
              HasSubstr("\r\nATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED;CN=Al:MAILTO:al@example.test\r\n"));

  // Reads the item anew on each call, so the same lambda serves before and after the changes
  // below.
  const auto read_attendees = [&] {
    std::vector<std::string> lines;
    const Answer answer = Read("M.EML");
    ExpectEncodable(answer.Root());
    for (const XmlNode node : answer.Root().Child("Calendar:Attendees").Children()) {
      lines.push_back(Concat(Text(node, "Calendar:Attendee_Name"), "|", Text(node, "Calendar:Attendee_Email"), "|",
                             Text(node, "Calendar:Attendee_Status"), "|", Text(node, "Calendar:Attendee_Type")));
    }
    return lines;
  };
  // The first Al keeps the bare name, the second gets the address added, and the third, whose name
  // and address would both repeat, gets a number too. Its status also changes: 0 was sent and 2
  // comes back.
  EXPECT_THAT(read_attendees(), ElementsAre("Al|al@example.test|3|1", "Al (bo@example.test)|bo@example.test|4|2",
                                            "Al (bo@example.test) [2]|bo@example.test|2|3",
                                            "EveATTENDEE:MAILTO:x@evil.test|eve@example.test|2|1"));
  EXPECT_EQ(Read("M.EML")["Calendar:Organizer_Email"], "jo@example.test");

  // A change without attendees leaves them; one with attendees replaces them all.
  Apply("M.EML", E("Subject", "Later"), UpdateMode::KeepUid);
  EXPECT_EQ(read_attendees().size(), 4u);
  Apply("M.EML", E("Attendees", attendee("Cy", "cy@example.test", "3", "1")), UpdateMode::KeepUid);
  EXPECT_THAT(read_attendees(), ElementsAre("Cy|cy@example.test|3|1"));
  // The list of addresses has to follow the calendar text, or the two would name different people.
  EXPECT_EQ(Property("M.EML", "PR_ATTENDEES"), "cy@example.test");
}

TEST_F(AppointmentTest, ReadsASeriesThatAnotherClientStored) {
  const std::string text = WithCrLf(R"(BEGIN:VCALENDAR
VERSION:2.0
METHOD:REQUEST
BEGIN:VTIMEZONE
TZID:America/New_York
BEGIN:DAYLIGHT
DTSTART:19700308T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
END:DAYLIGHT
BEGIN:STANDARD
DTSTART:19701101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
END:STANDARD
END:VTIMEZONE
BEGIN:VEVENT
UID:ny-series
DTSTART;TZID=America/New_York:20240226T210000
DTEND;TZID=America/New_York:20240226T220000
RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=5
EXDATE;TZID=America/New_York:20240304T210000
SUMMARY:Standup
DESCRIPTION:Line one\nline two
ORGANIZER;CN=Jo:MAILTO:jo@example.test
ATTENDEE;CN="Al: A";PARTSTAT=ACCEPTED;ROLE=OPT-PARTICIPANT:mailto:al@example.test
ATTENDEE;CN=Nobody:MAILTO:not-an-address
END:VEVENT
BEGIN:VEVENT
UID:ny-series
RECURRENCE-ID;TZID=America/New_York:20240318T210000
DTSTART;TZID=America/New_York:20240319T080000
DTEND;TZID=America/New_York:20240319T083000
SUMMARY:Moved
END:VEVENT
END:VCALENDAR
)");
  // The text goes in by the import and not through Apply, so it holds forms that the writer for
  // devices would not produce, such as an IANA zone name and local times in EXDATE and
  // RECURRENCE-ID.
  const std::string id = CreateStoreItemsFromVCALENDAR("po", "jo", "/Calendar", text).ItemID;
  ASSERT_FALSE(id.empty());

  const Answer answer = Read(id, "14.1");
  // 21:00 at -0500 on 26 February is 02:00 UTC on the 27th. That is a Tuesday, while the rule goes
  // out with 2, the Monday of the calendar's zone.
  EXPECT_EQ(answer["Calendar:StartTime"], "20240227T020000Z");
  EXPECT_EQ(answer["Calendar:MeetingStatus"], "3");
  // The escaped \n of the calendar text becomes a real line break, written as CR LF.
  EXPECT_EQ(Text(answer.Root().Child("AirSyncBase:Body"), "AirSyncBase:Data"), "Line one\r\nline two");
  EXPECT_EQ(Text(answer.Root().Child("Calendar:Recurrence"), "Calendar:Recurrence_DayOfWeek"), "2");
  const auto zone = GetVCALTZFromString(answer["Calendar:TimeZone"], true);
  ASSERT_TRUE(zone);
  EXPECT_EQ(zone->Standard.OffsetTo, "-0500");
  EXPECT_EQ(zone->Daylight.OffsetTo, "-0400");

  const auto attendees = answer.Root().Child("Calendar:Attendees").Children();
  // The second attendee has no usable address and is left out. The name of the first holds a
  // colon, so the address can be found only by minding the quotes.
  ASSERT_EQ(attendees.size(), 1u);
  EXPECT_EQ(Text(attendees[0], "Calendar:Attendee_Name"), "Al: A");
  EXPECT_EQ(Text(attendees[0], "Calendar:Attendee_Status"), "3");
  EXPECT_EQ(Text(attendees[0], "Calendar:Attendee_Type"), "2");

  // Local times of the calendar go out in UTC: the deleted Monday in winter, the moved one in summer.
  const auto exceptions = answer.Root().Child("Calendar:Exceptions").Children();
  ASSERT_EQ(exceptions.size(), 2u);
  // New York changes on 10 March 2024, between the two occurrences: 21:00 on 4 March is 02:00 UTC
  // at -0500, but 21:00 on 18 March is 01:00 UTC at -0400.
  EXPECT_EQ(Text(exceptions[0], "Calendar:Exception_StartTime"), "20240305T020000Z");
  EXPECT_EQ(Text(exceptions[1], "Calendar:Exception_StartTime"), "20240319T010000Z");
  EXPECT_EQ(Text(exceptions[1], "Calendar:StartTime"), "20240319T120000Z");
  EXPECT_EQ(Text(exceptions[1], "Calendar:Subject"), "Moved");
}

TEST_F(AppointmentTest, WritesWhatEachVersionKnows) {
  Apply("V.EML", Concat(E("StartTime", "20240311T090000Z"), E("EndTime", "20240311T100000Z"), E("Reminder", "10"),
                        E("Recurrence", Concat(E("Recurrence_Type", "0"), E("Recurrence_Interval", "5000")))));
  const Answer v14 = Read("V.EML", "14.0");
  EXPECT_EQ(v14["Calendar:Reminder"], "10");
  // Every version has the meeting status, and gets it as the device set it.
  EXPECT_EQ(v14["Calendar:MeetingStatus"], "0");
  EXPECT_EQ(Read("V.EML", "2.5")["Calendar:MeetingStatus"], "0");
  Apply("V.EML", E("MeetingStatus", "5"), UpdateMode::KeepUid);
  // An update with just the status changes that one value, and the 5 goes out again as it was set.
  EXPECT_EQ(Read("V.EML", "14.1")["Calendar:MeetingStatus"], "5");
  EXPECT_FALSE(v14.Has("Calendar:Rtf"));
  // The interval is held within 1 to 999 in what is sent: 5000 comes out as 999, and the 0 further
  // down as 1.
  EXPECT_EQ(Text(v14.Root().Child("Calendar:Recurrence"), "Calendar:Recurrence_Interval"), "999");

  // The reminder is every version's, and an empty RTF body tells a 2.5 device nothing.
  const Answer v25 = Read("V.EML", "2.5");
  EXPECT_EQ(v25["Calendar:Reminder"], "10");
  EXPECT_FALSE(v25.Has("Calendar:Rtf"));

  Apply("V.EML", E("Recurrence", Concat(E("Recurrence_Type", "0"), E("Recurrence_Interval", "0"))));
  EXPECT_EQ(Text(Read("V.EML").Root().Child("Calendar:Recurrence"), "Calendar:Recurrence_Interval"), "1");

  // A series whose row has no end marker says nothing of its end.
  Apply("V.EML", E("Recurrence", Concat(E("Recurrence_Type", "0"), E("Recurrence_Until", "20240430T000000Z"))));
  // Shows that the end is there to begin with; without this, its absence after the marker is
  // removed would prove nothing.
  EXPECT_TRUE(Read("V.EML").Root().Child("Calendar:Recurrence").Child("Calendar:Recurrence_Until"));
  {
    STOREINDEXTYPE index;
    ASSERT_TRUE(StoreIndex_GetSnapshot(index, "po", "jo", "Calendar"));
    // The row is changed directly, past the code that sets properties, which leaves the item
    // without its marker while the rest of the series stays. The index is marked as dirty before
    // it is saved, as the change was made on the node itself.
    index.SortedIndex.SelectNodeByMessageID("V.EML")->RemoveNodeProperty("NOENDDATE");
    StoreIndex_MarkAsDirty(index);
    ASSERT_TRUE(StoreIndex_Save(index));
  }
  const Answer without_end = Read("V.EML");
  const XmlNode endless = without_end.Root().Child("Calendar:Recurrence");
  // The series itself must still be written; otherwise the two checks for a missing end would pass
  // on an empty node.
  EXPECT_TRUE(endless);
  EXPECT_FALSE(endless.Child("Calendar:Recurrence_Until"));
  EXPECT_FALSE(endless.Child("Calendar:Recurrence_Occurrences"));

  // An id that is not in the folder gives no value at all, not an empty set of elements.
  EXPECT_FALSE(Written("MISSING.EML"));
}

TEST_F(AppointmentTest, ClearsOnlyWhatAFullUpdateLeavesOut) {
  Apply("F.EML", Concat(E("Subject", "First"), E("Location", "Room"), E("UID", "u-1")));
  Apply("F.EML", E("Sensitivity", "2"), UpdateMode::KeepUid);
  EXPECT_EQ(Property("F.EML", "PR_SUBJECT"), "First");
  Apply("F.EML", E("UID", "u-2"), UpdateMode::KeepUid);
  // The item has a UID already, so the one sent with KeepUid is passed over without the update
  // failing.
  EXPECT_EQ(Property("F.EML", "PR_BNP_AppointmentUID"), "u-1");
  Apply("F.EML", E("Subject", "Grüße"), UpdateMode::Full);
  EXPECT_EQ(Property("F.EML", "PR_SUBJECT"), "Grüße");
  // Full takes what is missing as removed: the location was not sent and is gone, whereas the
  // KeepUid update above left the subject alone.
  EXPECT_EQ(Property("F.EML", "PR_LOCATION"), "");
  EXPECT_EQ(Read("F.EML")["Calendar:Subject"], "Grüße");

  STOREINDEXTYPE index;
  ASSERT_TRUE(StoreIndex_GetSnapshot(index, "po", "jo", "Calendar"));
  IndexItem item = *StoreIndex_CreateItem(index, "F.EML");
  // Called directly, because Apply asserts success. A node that stands for no element is refused
  // even though the item itself exists.
  EXPECT_FALSE(AS_SetAppointmentProperties(index, item, XmlNode(), UpdateMode::Discrete, "iPhone"));
}

TEST(AttendeeLines, GiveTheirParameters) {
  const struct {
    // Name is matched without regard to case, and as a whole, so XCN does not answer for CN.
    // Quotes are taken off the value, and a semicolon or colon inside them ends nothing: "Al; A:
    // B" stays in one piece and ROLE after it is still found. A parameter may also open the line,
    // with no semicolon before it, and a missing one gives an empty value.
    std::string_view Line, Name, Value;
  } cases[] = {
      {"ATTENDEE;cn=Al;PARTSTAT=ACCEPTED:MAILTO:al@example.test", "CN", "Al"},
      {"ATTENDEE;PARTSTAT=ACCEPTED:MAILTO:al@example.test", "partstat", "ACCEPTED"},
      {"ATTENDEE;CN=\"Al; A: B\";ROLE=CHAIR:MAILTO:al@example.test", "CN", "Al; A: B"},
      {"ATTENDEE;CN=\"Al; A: B\";ROLE=CHAIR:MAILTO:al@example.test", "ROLE", "CHAIR"},
      {"CN=Start;X=1", "CN", "Start"},
      {"ATTENDEE;XCN=No:MAILTO:al@example.test", "CN", ""},
      {"ATTENDEE:MAILTO:al@example.test", "ROLE", ""},
  };
  for (const auto& sample : cases) EXPECT_EQ(GetAttendeeParam(sample.Line, sample.Name), sample.Value) << sample.Line;
}

}  // namespace
}  // namespace ombrelin
