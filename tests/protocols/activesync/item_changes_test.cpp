// What a device's elements do to the items of the store, and what it is sent of them afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "foundation/base64.h"
#include "foundation/strings.h"
#include "protocols/activesync/activesync_handler.h"
#include "protocols/activesync/items/item_conversion.h"
#include "protocols/activesync/items/sms_item.h"
#include "protocols/activesync/request.h"
#include "store/index/direct_operations.h"
#include "store/index/item_properties.h"
#include "store/items/item_values.h"
#include "support/http_requests.h"
#include "support/indexed_folder.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::Not;

// As a device's collection opens them: the name alone does not make a folder of notes or text messages.
IndexLoadOptions KindOf(std::string_view folder) {
  // Only these two names get a store kind. Inbox, Contacts and Tasks fall through to the default
  // options, so a test for a further special folder needs a line here before Apply and Xml can
  // open it properly.
  if (folder == "Notes") return {.Kind = StoreKind::Notes};
  if (folder == "SMS") return {.Kind = StoreKind::Sms};
  return {};
}

// The request carries no login, so the post office and mailbox are set by hand.
MESSAGECOMMANDPACK Command() {
  MESSAGECOMMANDPACK command = InitMessageCommandPack(
      RawRequest("POST /Microsoft-Server-ActiveSync?Cmd=Sync&DeviceId=Phone&DeviceType=SmartPhone",
                 "MS-ASProtocolVersion: 14.0\r\n"));
  command.Postoffice = "po";
  command.Mailbox = "jo";
  return command;
}

// Drives each change as a round trip. Apply parses elements, updates an index snapshot and saves
// it; Xml, Row or the folder itself then read the result from the store. No index is kept between
// the calls, so a check sees only what was really saved.
class ItemChangesTest : public testing::Test {
 protected:
  // The destructor body runs before the members are destroyed, so ActiveSync is shut down while
  // the sandbox still exists.
  ~ItemChangesTest() override { UnInitialize_ActiveSync(); }

  /// Applies `elements` as the "ApplicationData" of the item and saves it; the flag change that came of it.
  std::string Apply(std::string_view folder, std::string_view id, std::string_view elements,
                    UpdateMode mode = UpdateMode::Discrete, const ItemWriter& writer = "SmartPhone") {
    // The wrapper gives several sibling elements the single root that XML needs. The text goes in
    // unescaped, so a test writes &lt; itself where it means a literal bracket.
    const auto document = XmlDocument::Parse(Concat("<ApplicationData>", elements, "</ApplicationData>"));
    EXPECT_TRUE(document);
    STOREINDEXTYPE index;
    EXPECT_TRUE(IndexedFolder(sandbox_, std::string(folder)).Snapshot(index, KindOf(folder)));
    // A known id is changed in a copy of its row, an unknown one starts as a new item. The same
    // call therefore creates an item the first time and changes it afterwards.
    std::optional<IndexItem> row = index.SortedIndex.SelectNodeByMessageID(id);
    IndexItem item = row ? *row : index.SortedIndex.NewItem(id);
    const auto update = AS_SetItemProperties(index, item, document->Root(), mode, writer);
    EXPECT_TRUE(update);
    // The index is asked again after the update, which had it in hand: a row that is there by now
    // must not be appended a second time.
    if (!row && !index.SortedIndex.HasMessageID(id)) {
      EXPECT_TRUE(index.SortedIndex.AppendItem(item));
    }
    EXPECT_TRUE(index.Dirty);
    EXPECT_TRUE(StoreIndex_SaveChanges(index));
    // An empty result stands for an update that changed no flag and also for one that failed; the
    // failure has already been reported above.
    return update ? update->FlagChange : "";
  }

  /// The item as a device gets it, with its text parsed.
  std::string Xml(std::string_view folder, std::string_view id, FetchMode mode = FetchMode::Item) {
    AS_HTTPRequest request(Command());
    STOREINDEXTYPE index;
    EXPECT_TRUE(IndexedFolder(sandbox_, std::string(folder)).Snapshot(index, KindOf(folder)));
    const DeviceOptions options;
    const auto data = AS_GetItemAsString(index, id, {.Request = request, .Options = options, .Mode = mode});
    // An item without data gives an empty string, in which Text finds nothing under any path.
    return data ? data->Xml.Xml() : "";
  }

  // Joins the values of all child nodes, because one text may be split over several CDATA
  // sections. The parser knows no namespaces, so a prefix in the path is matched as plain text. A
  // path that leads nowhere gives a null node without children, hence an empty string.
  std::string Text(const std::string& xml, const char* path) {
    pugi::xml_document document;
    const std::string whole = Concat("<Item>", xml, "</Item>");
    // By default pugixml turns CR LF into LF. That is switched off so that line ends can be
    // compared as they were sent.
    EXPECT_TRUE(document.load_buffer(whole.data(), whole.size(), pugi::parse_default & ~pugi::parse_eol));
    std::string text;
    for (const pugi::xml_node part : document.first_element_by_path(Concat("Item/", path).c_str()).children()) {
      text += part.value();
    }
    return text;
  }

  PropertyTexts Row(std::string_view folder, std::string_view id) {
    return IndexedFolder(sandbox_, std::string(folder)).ColdRows().at(std::string(id));
  }

  ItemSandbox sandbox_{"ActiveSync = 1\n\"Categories Support\" = 2\n"};
};

TEST_F(ItemChangesTest, ReadAndFlagChangesReachTheFlagList) {
  IndexedFolder inbox(sandbox_);
  ASSERT_TRUE(inbox.Deliver("A.MAI", "\\SEEN \\FLAGGED"));

  // The message was delivered with both flags, so each zero takes one away. The result names the
  // changes in the form of a flag command, minus for removed and plus for added.
  EXPECT_EQ(Apply("Inbox", "A.MAI", "<Read>0</Read><Flag><FlagStatus>0</FlagStatus></Flag>"), "-SEEN -FLAGGED");
  EXPECT_THAT(Row("Inbox", "A.MAI")["FLAGSTATUS"], Not(HasSubstr("SEEN")));
  EXPECT_THAT(Row("Inbox", "A.MAI")["FLAGSTATUS"], Not(HasSubstr("FLAGGED")));
  EXPECT_EQ(Text(Xml("Inbox", "A.MAI"), "Email:Read"), "0");

  const char* flag =
      "<Read>1</Read><Flag><FlagStatus>2</FlagStatus><FlagType>Follow Up</FlagType>"
      "<DueDate>2024-03-08T00:00:00.000Z</DueDate></Flag>"
      "<Categories><Category>Red\r\nX-Bad: 1</Category><Category>Blue</Category></Categories>";
  EXPECT_EQ(Apply("Inbox", "A.MAI", flag), "+SEEN +FLAGGED");
  const std::string xml = Xml("Inbox", "A.MAI");
  EXPECT_EQ(Text(xml, "Email:Read"), "1");
  EXPECT_EQ(Text(xml, "Email:Flag/Email:FlagStatus"), "2");
  // The dates of a flag are written under the Tasks prefix although the flag itself belongs to
  // Email.
  EXPECT_EQ(Text(xml, "Email:Flag/Tasks:DueDate"), "2024-03-08T00:00:00.000Z");
  // CR and LF are dropped and not replaced by a blank, which joins "Red" and "X-Bad: 1" into one
  // name. Otherwise the second half would start a header line of its own in the message.
  EXPECT_EQ(Row("Inbox", "A.MAI")["CATEGORIES"], "RedX-Bad: 1,Blue");
  // The categories reach the message as one header line.
  EXPECT_THAT(inbox.Read("A.MAI"), HasSubstr("Keywords: RedX-Bad: 1,Blue\r\n"));
  EXPECT_THAT(inbox.Read("A.MAI"), Not(HasSubstr("\r\nX-Bad")));

  // Another kind of flag leaves the flag list alone; a flag without status clears it.
  EXPECT_EQ(Apply("Inbox", "A.MAI", "<Flag><FlagStatus>0</FlagStatus><FlagType>Call</FlagType></Flag>"), "");
  EXPECT_EQ(Apply("Inbox", "A.MAI", "<Flag/>"), "-FLAGGED");
  EXPECT_EQ(Text(Xml("Inbox", "A.MAI", FetchMode::FlagsOnly), "Email:Flag"), "");
}

TEST_F(ItemChangesTest, AFullChangeOfAContactClearsWhatItLeavesOutAndTheDeviceHolds) {
  Apply("Contacts", "A.VCF",
        "<FirstName>Ann</FirstName><LastName>Example</LastName><Email1Address>\"Ann\" &lt;ann@example.test&gt;"
        "</Email1Address><HomeAddressCity>Berlin</HomeAddressCity><CompanyName>Acme</CompanyName>"
        "<Anniversary>2001-02-03T00:00:00.000Z</Anniversary><Birthday>1990-05-06T00:00:00.000Z</Birthday>"
        "<NickName>Annie</NickName><Body><Type>1</Type><Data>Met at the fair</Data></Body>");
  std::string xml = Xml("Contacts", "A.VCF");
  EXPECT_EQ(Text(xml, "Contacts:FirstName"), "Ann");
  EXPECT_EQ(Text(xml, "Contacts:Email1Address"), "\"Ann\" <ann@example.test>");
  EXPECT_EQ(Text(xml, "Contacts:HomeAddressCity"), "Berlin");
  EXPECT_EQ(Text(xml, "Contacts2:NickName"), "Annie");
  EXPECT_EQ(Text(xml, "Contacts:Birthday"), "1990-05-06T00:00:00.000Z");
  EXPECT_EQ(Text(xml, "AirSyncBase:Body/AirSyncBase:Data"), "Met at the fair");
  // The anniversary is saved but not sent, so the store has to be opened to see it.
  EXPECT_THAT(xml, Not(HasSubstr("Anniversary")));
  {
    const auto folder = ItemSandbox::Open("Contacts", StoreKind::Contacts);
    ASSERT_TRUE(folder->SelectItem("A.VCF"));
    EXPECT_TRUE(StoreItem_GetTime(folder->CurrentItem(), "PR_ANNIVERSARY"));
  }

  // Only a picture that is an image is sent.
  const std::string png = ToBase64("\x89PNG\r\n\x1A\n" + std::string(40, 'p'));
  // Eight signature bytes and 40 filler bytes are enough to pass as a PNG, so the beginning of the
  // data decides and no picture is decoded.
  Apply("Contacts", "A.VCF", Concat("<Picture>", png, "</Picture>"));
  EXPECT_EQ(Text(Xml("Contacts", "A.VCF"), "Contacts:Picture"), png);
  // The refused data also displaces the good picture: afterwards neither of them is sent.
  Apply("Contacts", "A.VCF", Concat("<Picture>", ToBase64("not an image"), "</Picture>"));
  EXPECT_THAT(Xml("Contacts", "A.VCF"), Not(HasSubstr("Picture")));

  // A discrete change touches just the elements it names, so the first name and the city stay.
  Apply("Contacts", "A.VCF", "<LastName>Sample</LastName>");
  xml = Xml("Contacts", "A.VCF");
  EXPECT_EQ(Text(xml, "Contacts:FirstName"), "Ann");
  EXPECT_EQ(Text(xml, "Contacts:HomeAddressCity"), "Berlin");

  // A full change names the whole contact, but for its notes and what no device is sent.
  Apply("Contacts", "A.VCF", "<LastName>Sample</LastName>", UpdateMode::Full);
  xml = Xml("Contacts", "A.VCF");
  for (const char* gone : {"FirstName", "HomeAddressCity", "CompanyName", "Email1Address", "Birthday", "NickName"}) {
    EXPECT_THAT(xml, Not(HasSubstr(gone))) << gone;
  }
  EXPECT_EQ(Text(xml, "Contacts:LastName"), "Sample");
  EXPECT_EQ(Text(xml, "AirSyncBase:Body/AirSyncBase:Data"), "Met at the fair");
  {
    const auto folder = ItemSandbox::Open("Contacts", StoreKind::Contacts);
    ASSERT_TRUE(folder->SelectItem("A.VCF"));
    // The device never got the anniversary, so its absence from a full change does not mean that
    // the user removed it.
    EXPECT_TRUE(StoreItem_GetTime(folder->CurrentItem(), "PR_ANNIVERSARY"));
  }

  // A device that named the elements it holds leaves the others out and keeps them so.
  Apply("Contacts", "A.VCF", "<FirstName>Ann</FirstName><CompanyName>Acme</CompanyName>");
  const ItemWriter::ElementNames held = {"FirstName", "LastName"};
  // FirstName is among the held names and left out, so it is cleared. CompanyName is left out too
  // but not held, so it stays. The writer takes the set by address, so the set has to live through
  // the call.
  Apply("Contacts", "A.VCF", "<LastName>Other</LastName>", UpdateMode::Full, {"SmartPhone", &held});
  xml = Xml("Contacts", "A.VCF");
  EXPECT_THAT(xml, Not(HasSubstr("FirstName")));
  EXPECT_EQ(Text(xml, "Contacts:LastName"), "Other");
  EXPECT_EQ(Text(xml, "Contacts:CompanyName"), "Acme");
  // An empty set is not the same as no set. Without one, a full change clears what it leaves out;
  // with an empty one the device holds nothing, so the last name survives.
  const ItemWriter::ElementNames none;
  Apply("Contacts", "A.VCF", "<Spouse>Bo</Spouse>", UpdateMode::Full, {"SmartPhone", &none});
  EXPECT_EQ(Text(Xml("Contacts", "A.VCF"), "Contacts:LastName"), "Other");
}

TEST_F(ItemChangesTest, ATaskKeepsItsImportanceAndCompletion) {
  // The stored scale runs the other way round: the device's highest level, 2, is stored as 1 and
  // its lowest, 0, as 9. The loop checks both directions, first in the store and then in what is
  // sent.
  const struct {
    const char* Sent;
    int32_t Stored;
  } levels[] = {{"0", 9}, {"1", 5}, {"2", 1}};
  for (const auto& level : levels) {
    Apply("Tasks", "A.TSK",
          Concat("<Subject>Pay</Subject><Importance>", level.Sent, "</Importance>",
                 "<DueDate>2024-03-08T00:00:00.000Z</DueDate>"));
    const auto folder = ItemSandbox::Open("Tasks", StoreKind::Tasks);
    ASSERT_TRUE(folder->SelectItem("A.TSK"));
    EXPECT_EQ(StoreItem_GetInteger(folder->CurrentItem(), "PR_IMPORTANCE"), level.Stored);
    EXPECT_EQ(Text(Xml("Tasks", "A.TSK"), "Tasks:Importance"), level.Sent);
  }

  // Names neither subject nor due date, which must both survive from the loop above.
  Apply("Tasks", "A.TSK", "<Complete>1</Complete><Body><Type>1</Type><Data>Before Friday</Data></Body>");
  const std::string xml = Xml("Tasks", "A.TSK");
  EXPECT_EQ(Text(xml, "Tasks:Subject"), "Pay");
  EXPECT_EQ(Text(xml, "Tasks:Complete"), "1");
  EXPECT_EQ(Text(xml, "Tasks:DueDate"), "2024-03-08T00:00:00.000Z");
  EXPECT_THAT(xml, Not(HasSubstr("Tasks:StartDate")));
  EXPECT_THAT(xml, Not(HasSubstr("Tasks:Sensitivity")));
  const auto folder = ItemSandbox::Open("Tasks", StoreKind::Tasks);
  ASSERT_TRUE(folder->SelectItem("A.TSK"));
  // Completion is kept twice, as a status number and inside the calendar text, and both have to
  // follow the one element.
  EXPECT_EQ(StoreItem_GetInteger(folder->CurrentItem(), "PR_BNP_Status"), 2);
  EXPECT_THAT(StoreItem_GetText(folder->CurrentItem(), "PR_BNP_vCalendar").value_or(""), HasSubstr("COMPLETED"));

  // A full change names the whole task: its dates and importance go with what it leaves out, its notes stay.
  Apply("Tasks", "A.TSK", "<Importance>2</Importance><StartDate>2024-03-01T00:00:00.000Z</StartDate>");
  Apply("Tasks", "A.TSK", "<Complete>1</Complete>", UpdateMode::Full);
  const std::string whole = Xml("Tasks", "A.TSK");
  // "Date>" matches the end tags of StartDate and DueDate alike, so one search covers both.
  for (const char* gone : {"Tasks:Subject", "Date>"}) EXPECT_THAT(whole, Not(HasSubstr(gone))) << gone;
  // The importance was 2 before. Once cleared it is still sent, as the middle level 1.
  EXPECT_EQ(Text(whole, "Tasks:Importance"), "1");
  EXPECT_EQ(Text(whole, "AirSyncBase:Body/AirSyncBase:Data"), "Before Friday");
}

TEST_F(ItemChangesTest, ANoteKeepsItsBodyAsSent) {
  IndexedFolder notes(sandbox_, "Notes");
  // The body is sent as type 2 but comes back as type 1 with its tags as literal characters: it is
  // relabelled, not converted. The subject's literal is split because the "e" would otherwise be
  // read as a further digit of the hex escape.
  Apply("Notes", "N.MAI",
        "<Subject>Gr\xC3\xBC\xC3\x9F"
        "e</Subject><Body><Type>2</Type><Data>&lt;b&gt;Milk&lt;/b&gt;</Data></Body>");
  const std::string xml = Xml("Notes", "N.MAI");
  EXPECT_EQ(Text(xml, "Notes:Subject"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(Text(xml, "Notes:MessageClass"), "IPM.StickyNote");
  EXPECT_EQ(Text(xml, "AirSyncBase:Body/AirSyncBase:Type"), "1");
  EXPECT_THAT(Text(xml, "AirSyncBase:Body/AirSyncBase:Data"), HasSubstr("<b>Milk</b>"));
}

TEST_F(ItemChangesTest, ATextMessageIsRebuiltFromItsRow) {
  IndexedFolder sms(sandbox_, "SMS");
  std::string body;
  // Each line has ten characters, the line feed included, so 25 of them make 250: more than the
  // 200 that the subject takes.
  for (int line = 0; line < 25; ++line) body += Concat("line ", std::to_string(line % 10), "...\n");
  ASSERT_EQ(body.size(), 250u);
  Apply("SMS", "S.MAI",
        Concat("<To>+491701234567\r\nBcc: x@example.test</To><From>+491709876543</From><Read>1</Read>"
               "<DateReceived>2024-03-05T14:07:09.000Z</DateReceived><Body><Type>1</Type><Data>",
               body, "</Data></Body>"));

  const PropertyTexts row = Row("SMS", "S.MAI");
  EXPECT_EQ(row.at("CLASS"), kSmsMessageClass);
  // The first 200 characters are exactly 20 lines. The last of them is a line feed, so the
  // expected subject ends in a blank that must not be trimmed.
  std::string subject = StringReplaceAll(body.substr(0, 200), "\n", " ");
  EXPECT_EQ(row.at("SUBJECT"), subject);

  const std::string file = sms.Read("S.MAI");
  EXPECT_THAT(file, HasSubstr("Received: with Tessaroute Postoffice Connector; Tue, 5 Mar 2024 14:07:09 +0000\r\n"));
  // The line break sent inside the number is removed, so "Bcc:" stays part of the To line and does
  // not become a header.
  EXPECT_THAT(file, HasSubstr("To: +491701234567Bcc: x@example.test\r\n"));
  EXPECT_THAT(file, HasSubstr("Date: Tue, 5 Mar 2024 14:07:09 +0000\r\nX-TQ-Class: IPM.Note.Mobile.SMS\r\n"));
  // The body's bare line feeds are stored as encoded CR LF pairs, not as real line ends.
  EXPECT_THAT(file, HasSubstr("Content-Transfer-Encoding: quoted-printable\r\n\r\nline 0...=0D=0Aline 1"));

  STOREINDEXTYPE index;
  ASSERT_TRUE(sms.Snapshot(index, KindOf("SMS")));
  AS_HTTPRequest request(Command());
  const DeviceOptions options;
  // Called directly and not through Xml, because the item's class is checked as well.
  const auto data = AS_GetItemAsString(index, "S.MAI", {.Request = request, .Options = options});
  ASSERT_TRUE(data);
  EXPECT_EQ(data->Class, kSmsItemClass);
  EXPECT_EQ(Text(data->Xml.Xml(), "Email:From"), "\"+491709876543\" [MOBILE:+491709876543]");
  EXPECT_EQ(Text(data->Xml.Xml(), "Email:Read"), "1");
  EXPECT_EQ(Text(data->Xml.Xml(), "AirSyncBase:Body/AirSyncBase:Data"), NormalizeLineFeeds(body));
  EXPECT_EQ(Text(data->Xml.Xml(), "Email:MessageClass"), kSmsMessageClass);
}

}  // namespace
}  // namespace ombrelin
