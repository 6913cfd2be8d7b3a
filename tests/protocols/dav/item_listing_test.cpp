// Which items a calendar query lists, and what a published calendar's upload answers when the disk fails.
#include "protocols/dav/framework/item_listing.h"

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

std::string Event(std::string_view uid, std::string_view start, std::string_view end, std::string_view extra = {}) {
  return Concat("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:", uid, "\r\nDTSTART:", start, "\r\nDTEND:", end,
                "\r\n", extra, "SUMMARY:", uid, "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

class ItemListing : public testing::Test {
 protected:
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
  std::set<std::string> Listed(std::optional<std::string_view> start, std::optional<std::string_view> end) {
    const MESSAGECOMMANDPACK command =
        Request("REPORT /dav/calendars/user/jo@po/Calendar/",
                R"(<C:calendar-query xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:D="DAV:">)"
                R"(<D:prop><D:displayname/></D:prop></C:calendar-query>)");
    Multistatus answer(attributes_, command, QueryType::CalendarQuery, MultistatusRoot::Report);
    ItemQuery query;
    if (start) query.Start = ConvertVCALTimetoFILETIME(*start);
    if (end) query.End = ConvertVCALTimetoFILETIME(*end);
    EXPECT_TRUE(ReportFolderItems(answer, &query, "Calendar", ObjectClass::Appointment));
    const auto document = XmlDocument::Parse(answer.Finish());
    std::set<std::string> ids;
    for (const XmlNode name : document->SelectAll("//D:displayname")) ids.insert(name.Text());
    return ids;
  }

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

  EXPECT_THAT(Listed("20270105T100000Z", "20270105T120000Z"),
              UnorderedElementsAreArray({into, inside, out_of, across, weekly}));
  EXPECT_THAT(Listed("20270105T120000Z", std::nullopt), UnorderedElementsAreArray({out_of, across, touching, weekly}));
  EXPECT_THAT(Listed(std::nullopt, std::nullopt).size(), 7u);
}

TEST_F(ItemListing, AnItemIsFoundByItsIdOrByItsUid) {
  const std::string id = Store(Event("uid@example.test", "20270105T080000Z", "20270105T090000Z"));
  const MESSAGECOMMANDPACK command = Request("PROPFIND /dav/calendars/user/jo@po/Calendar/x.ics");
  for (const std::string& name : {id, std::string("uid@example.test.ics")}) {
    Multistatus answer(attributes_, command, QueryType::Propfind);
    EXPECT_TRUE(ReportvCalendarItem(answer, "Calendar", name, ObjectClass::Appointment)) << name;
    EXPECT_THAT(answer.Finish(), testing::HasSubstr("<D:href>/dav/calendars/user/jo@po/Calendar/" + id + "</D:href>"));
  }
  Multistatus answer(attributes_, command, QueryType::Propfind);
  EXPECT_FALSE(ReportvCalendarItem(answer, "Calendar", "missing.ics", ObjectClass::Appointment));
}

TEST_F(ItemListing, AnUploadThatCannotBeWrittenFailsAndKeepsThePublishedFile) {
  const std::string path = sandbox_.ItemPath("Calendar", "_team.ics");
  sandbox_.Write(path, "old");
  MESSAGECOMMANDPACK command = Request("PUT /calendars/jo@po/team.ics", "new");
  {
    const FileFault fault(FileOperation::Write, "_team.ics");
    EXPECT_THAT(WEBCAL_HTTPMsgPUT(attributes_, command).Text, StartsWith("HTTP/1.1 500 "));
  }
  EXPECT_EQ(sandbox_.Read(path), "old");
  EXPECT_THAT(WEBCAL_HTTPMsgPUT(attributes_, command).Text, StartsWith("HTTP/1.1 201 "));
  EXPECT_EQ(sandbox_.Read(path), "new");
}

}  // namespace
}  // namespace ombrelin
