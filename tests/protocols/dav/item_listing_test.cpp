// Which items a calendar query lists, by the occurrences of each series, and what a published calendar's upload answers
// when the disk fails.
#include "protocols/dav/framework/item_listing.h"

#include <map>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/dates.h"
#include "foundation/xml_document.h"
#include "protocols/dav/webcal/webcal.h"
#include "store/items/calendar/calendar_import.h"
#include "support/http_requests.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::StartsWith;
using testing::UnorderedElementsAreArray;

// The uid doubles as the summary. The extra text goes in as whole lines, so each must end in CRLF.
std::string Event(std::string_view uid, std::string_view start, std::string_view end, std::string_view extra = {}) {
  return Concat("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:", uid, "\r\nDTSTART:", start, "\r\nDTEND:", end,
                "\r\n", extra, "SUMMARY:", uid, "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

// Runs the listing functions directly on jo's Calendar in a sandbox, with no server.
class ItemListing : public testing::Test {
 protected:
  // Caller and resource are the same mailbox. It also refills attributes_ from the command, so it
  // must run before a Multistatus is built from them.
  MESSAGECOMMANDPACK Request(std::string_view line, std::string_view body = {}) {
    MESSAGECOMMANDPACK command = InitMessageCommandPack(RawRequest(line, {}, body));
    command.Postoffice = command.Resource.ResourcePostoffice = "po";
    command.Mailbox = command.Resource.ResourceMailbox = "jo";
    command.Resource.ResourceFolder = "Calendar";
    command.Resource.AccessLevel = "F";
    command.AuthState = CredentialState::Authenticated;
    attributes_.ParseRequest(command);
    return command;
  }

  /// The id of each item that a query of the range lists.
  std::set<std::string> Listed(std::optional<std::string_view> start, std::optional<std::string_view> end,
                               bool alarms = false) {
    // The REPORT body has no time filter; the range reaches the listing through the ItemQuery
    // below. The display name is the only property asked for, and its text is what the tests
    // compare with the ids from Store.
    const MESSAGECOMMANDPACK command =
        Request("REPORT /dav/calendars/user/jo@po/Calendar/",
                R"(<C:calendar-query xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:D="DAV:">)"
                R"(<D:prop><D:displayname/></D:prop></C:calendar-query>)");
    Multistatus answer(attributes_, command, QueryType::CalendarQuery, MultistatusRoot::Report);
    ItemQuery query;
    // An absent end leaves that side of the range unset, which makes it open.
    if (start) query.Range.Start = ConvertVCALTimetoFILETIME(*start);
    if (end) query.Range.End = ConvertVCALTimetoFILETIME(*end);
    query.Range.Alarms = alarms;
    EXPECT_TRUE(ReportFolderItems(answer, &query, "Calendar", ObjectClass::Appointment));
    const auto document = XmlDocument::Parse(answer.Finish());
    std::set<std::string> ids;
    for (const XmlNode name : document->SelectAll("//D:displayname")) ids.insert(name.Text());
    return ids;
  }

  // Returns the id that the store gave the new item, which is not the UID in the text.
  std::string Store(std::string_view text) {
    return CreateStoreItemsFromVCALENDAR("po", "jo", "Calendar", text).ItemID;
  }

  ItemSandbox sandbox_{"[Services.HTTPMail]\n\"CALDAV Status\" = 1\n"};
  RequestAttributes attributes_;
};

TEST_F(ItemListing, ATimeRangeListsEveryEventThatOverlapsIt) {
  const std::string before = Store(Event("before", "20270105T080000Z", "20270105T090000Z"));
  const std::string into = Store(Event("into", "20270105T090000Z", "20270105T110000Z"));
  const std::string inside = Store(Event("inside", "20270105T103000Z", "20270105T110000Z"));
  const std::string out_of = Store(Event("out-of", "20270105T113000Z", "20270105T130000Z"));
  const std::string across = Store(Event("across", "20270104T000000Z", "20270107T000000Z"));
  const std::string touching = Store(Event("touching", "20270105T120000Z", "20270105T130000Z"));
  const std::string weekly = Store(Event("weekly", "20261201T080000Z", "20261201T090000Z", "RRULE:FREQ=WEEKLY\r\n"));

  // The range runs from 10:00 to 12:00. An event that begins before it, ends after it or spans it
  // entirely is listed. The one that starts exactly at 12:00 is not, as the end is exclusive. The
  // weekly series does fall on 5 January, but from 08:00 to 09:00.
  EXPECT_THAT(Listed("20270105T100000Z", "20270105T120000Z"),
              UnorderedElementsAreArray({into, inside, out_of, across}));
  // With no end, the event at 12:00 is in, and so is the weekly series through its occurrence on
  // 12 January. The three events that are over by 11:00 stay out.
  EXPECT_THAT(Listed("20270105T120000Z", std::nullopt), UnorderedElementsAreArray({out_of, across, touching, weekly}));
  EXPECT_THAT(Listed(std::nullopt, std::nullopt).size(), 7u);
}

// Summer time starts on the last Sunday of March and ends on the last Sunday of October, which
// gives 28 March in 2027.
constexpr std::string_view kBerlin =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "END:STANDARD\r\nEND:VTIMEZONE\r\n";

std::string Calendar(std::string_view blocks) {
  return Concat("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n", kBerlin, blocks, "END:VCALENDAR\r\n");
}

// An event without the calendar around it, so that a series and its changed occurrence, which
// share a UID, can go into one calendar.
std::string Block(std::string_view uid, std::string_view lines) {
  return Concat("BEGIN:VEVENT\r\nUID:", uid, "\r\nSUMMARY:", uid, "\r\n", lines, "END:VEVENT\r\n");
}

TEST_F(ItemListing, ASeriesIsListedOnlyForTheRangesThatOneOfItsOccurrencesOverlaps) {
  // Each series exercises its own recurrence rules, and their dates are kept apart so that each
  // narrow range below can match one series at most.
  const std::map<std::string, std::string> series = {
      // Mondays at nine in Berlin: 08:00 UTC before the change to summer time on 28 March, 07:00 after it.
      {"berlin", Calendar(Block("berlin",
                                "DTSTART;TZID=Europe/Berlin:20270301T090000\r\n"
                                "DTEND;TZID=Europe/Berlin:20270301T093000\r\nRRULE:FREQ=WEEKLY\r\n"))},
      {"counted", Calendar(Block("counted",
                                 "DTSTART:20270201T100000Z\r\nDTEND:20270201T110000Z\r\n"
                                 "RRULE:FREQ=DAILY;COUNT=5\r\nEXDATE:20270203T100000Z\r\n"
                                 "RDATE:20270210T100000Z\r\n"))},
      {"moved", Calendar(Block("moved",
                               "DTSTART:20270407T100000Z\r\nDTEND:20270407T110000Z\r\n"
                               "RRULE:FREQ=WEEKLY;UNTIL=20270505T100000Z\r\n") +
                         Block("moved",
                               "RECURRENCE-ID:20270414T100000Z\r\nDTSTART:20270415T150000Z\r\n"
                               "DTEND:20270415T160000Z\r\n"))},
      {"birthday", Calendar(Block("birthday",
                                  "DTSTART;VALUE=DATE:20270610\r\nDTEND;VALUE=DATE:20270611\r\n"
                                  "RRULE:FREQ=YEARLY\r\n"))},
      {"reminded", Calendar(Block("reminded",
                                  "DTSTART:20270701T100000Z\r\nDTEND:20270701T110000Z\r\n"
                                  "RRULE:FREQ=DAILY;COUNT=3\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                                  "TRIGGER;RELATED=START:-PT30M\r\nEND:VALARM\r\n"))},
  };
  std::map<std::string, std::string> ids;
  for (const auto& [name, text] : series) ids[Store(text)] = name;
  // Translates the ids back to series names; at() throws for an id that this test did not store.
  const auto listed = [&](std::string_view start, std::optional<std::string_view> end, bool alarms = false) {
    std::set<std::string> names;
    for (const std::string& id : Listed(start, end, alarms)) names.insert(ids.at(id));
    return names;
  };
  // On 8 March nine o'clock in Berlin is 08:00 UTC, on 29 March it is 07:00, so 08:00 to 09:00 is
  // empty that day. The day removed by EXDATE still counts towards the five, so nothing follows on
  // 6 February. The alarm for 2 July is at 09:30, half an hour before the event: with Alarms set
  // that minute matches, and the event's own hour from 10:00 does not.
  const struct {
    std::string_view Start, End;
    std::set<std::string> Names;
    bool Alarms = false;
  } kCases[] = {
      {"20270308T080000Z", "20270308T081000Z", {"berlin"}},
      {"20270329T070000Z", "20270329T071000Z", {"berlin"}},
      {"20270329T080000Z", "20270329T090000Z", {}},
      {"20270202T103000Z", "20270202T103001Z", {"counted"}},
      {"20270203T000000Z", "20270204T000000Z", {}},           // left out by EXDATE
      {"20270206T000000Z", "20270209T000000Z", {}},           // past the count
      {"20270210T100000Z", "20270210T100001Z", {"counted"}},  // added by RDATE
      {"20270414T000000Z", "20270415T000000Z", {}},           // moved away
      {"20270415T150000Z", "20270415T153000Z", {"moved"}},    // to here
      {"20270505T100000Z", "20270505T110000Z", {"moved"}},    // the last, at its UNTIL
      {"20270512T000000Z", "20270513T000000Z", {}},
      {"20290610T120000Z", "20290610T130000Z", {"birthday"}},
      {"20290611T120000Z", "20290611T130000Z", {}},
      {"20270702T093000Z", "20270702T093100Z", {}},
      {"20270702T093000Z", "20270702T093100Z", {"reminded"}, true},
      {"20270702T100000Z", "20270702T110000Z", {}, true},
  };
  for (const auto& test : kCases) {
    EXPECT_EQ(listed(test.Start, test.End, test.Alarms), test.Names) << test.Start << " " << test.Alarms;
  }
  // Every series has an occurrence after this start, so a range without an end lists them all.
  EXPECT_EQ(listed("20270101T000000Z", std::nullopt).size(), series.size());
}

TEST_F(ItemListing, AnItemIsFoundByItsIdOrByItsUid) {
  const std::string id = Store(Event("uid@example.test", "20270105T080000Z", "20270105T090000Z"));
  // The URL names x.ics, which is neither of the names looked up; the lookup goes by the name
  // passed to the function.
  const MESSAGECOMMANDPACK command = Request("PROPFIND /dav/calendars/user/jo@po/Calendar/x.ics");
  // The stored UID has no .ics ending, so finding the second name means that the suffix is dropped
  // first. In both cases the href carries the stored id and not the name asked for.
  for (const std::string& name : {id, std::string("uid@example.test.ics")}) {
    Multistatus answer(attributes_, command, QueryType::Propfind);
    EXPECT_TRUE(ReportvCalendarItem(answer, "Calendar", name, ObjectClass::Appointment)) << name;
    EXPECT_THAT(answer.Finish(), testing::HasSubstr("<D:href>/dav/calendars/user/jo@po/Calendar/" + id + "</D:href>"));
  }
  Multistatus answer(attributes_, command, QueryType::Propfind);
  EXPECT_FALSE(ReportvCalendarItem(answer, "Calendar", "missing.ics", ObjectClass::Appointment));
}

TEST_F(ItemListing, AnUploadThatCannotBeWrittenFailsAndKeepsThePublishedFile) {
  // The upload to team.ics is kept in the Calendar folder under a leading underscore, so both the
  // old content and the fault must use that name.
  const std::string path = sandbox_.ItemPath("Calendar", "_team.ics");
  sandbox_.Write(path, "old");
  MESSAGECOMMANDPACK command = Request("PUT /calendars/jo@po/team.ics", "new");
  {
    // The fault lasts until the end of this block. The same command is sent again after it and
    // then succeeds, so the failure came from the disk alone.
    const FileFault fault(FileOperation::Write, "_team.ics");
    EXPECT_THAT(WEBCAL_HTTPMsgPUT(attributes_, command).Text, StartsWith("HTTP/1.1 500 "));
  }
  // A failed write must not leave the file emptied or half written, as subscribers would then lose
  // the calendar published before.
  EXPECT_EQ(sandbox_.Read(path), "old");
  EXPECT_THAT(WEBCAL_HTTPMsgPUT(attributes_, command).Text, StartsWith("HTTP/1.1 201 "));
  EXPECT_EQ(sandbox_.Read(path), "new");
}

}  // namespace
}  // namespace ombrelin
