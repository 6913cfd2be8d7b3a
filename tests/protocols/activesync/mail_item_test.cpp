// Mail and text messages as a device gets them, read back with an independent parser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "foundation/base64.h"
#include "foundation/dates.h"
#include "foundation/strings.h"
#include "protocols/activesync/activesync_handler.h"
#include "protocols/activesync/items/activesync_time_zone.h"
#include "protocols/activesync/items/file_reference.h"
#include "protocols/activesync/items/item_conversion.h"
#include "protocols/activesync/items/meeting_request.h"
#include "protocols/activesync/items/property_writers.h"
#include "protocols/activesync/request.h"
#include "protocols/activesync/response.h"
#include "store/index/direct_operations.h"
#include "support/http_requests.h"
#include "support/indexed_folder.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using namespace std::string_literals;
using testing::IsEmpty;

/// An item's elements, parsed with CR LF and every byte kept.
class Elements {
 public:
  // The elements have no common root, so one is put around them. load_buffer copies the text, so
  // the local string may go. A parse failure is reported together with the XML that caused it.
  explicit Elements(const AS_ItemData& data) {
    const std::string xml = Concat("<Item>", data.Xml.Xml(), "</Item>");
    const pugi::xml_parse_result parsed =
        document_.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_eol);
    EXPECT_TRUE(parsed) << parsed.description() << "\n" << xml;
  }

  // The node points into document_, so it may be used only as long as this object lives. A path
  // that leads nowhere gives a null node, which can still be asked for children and values and
  // answers with nothing.
  pugi::xml_node Node(const char* path) const { return document_.first_element_by_path(Concat("Item/", path).c_str()); }
  // Tells a missing element from an empty one; Text gives an empty string for both.
  bool Has(const char* path) const { return static_cast<bool>(Node(path)); }
  /// All of its text: a value that holds "]]>" comes in several sections.
  std::string Text(const char* path) const {
    std::string text;
    for (const pugi::xml_node part : Node(path).children()) text += part.value();
    return text;
  }

 private:
  pugi::xml_document document_;
};

// The protocol version is a parameter because the same row is described differently to older and
// newer clients.
MESSAGECOMMANDPACK Command(std::string_view version) {
  MESSAGECOMMANDPACK command = InitMessageCommandPack(
      RawRequest("POST /Microsoft-Server-ActiveSync?Cmd=Sync&DeviceId=Phone&DeviceType=SmartPhone",
                 Concat("MS-ASProtocolVersion: ", version, "\r\n")));
  command.Postoffice = "po";
  command.Mailbox = "jo";
  return command;
}

// Takes whole BodyPreference elements and applies them in order, through the same parsing that a
// device's options go through. MIME support is set directly and is no part of the XML.
DeviceOptions Preferring(std::string_view preferences, AS_MimeSupport mime = AS_MimeSupport::Never) {
  DeviceOptions options;
  const auto document = XmlDocument::Parse(Concat("<Options>", preferences, "</Options>"));
  for (const XmlNode preference : document->Root().Children("BodyPreference")) options.ApplySettings(preference);
  options.MimeSupport = mime;
  return options;
}

// Each test delivers a message and reads it back through a fresh index snapshot. The sandbox is
// declared before the folder because the folder is built on it; both outlive the shutdown in the
// destructor body.
class MailItemTest : public testing::Test {
 protected:
  // The extra settings are appended after the common ones, so a derived fixture passes complete
  // lines, each with its line feed. The default lets TEST_F create this class without arguments.
  explicit MailItemTest(std::string_view settings = {})
      : sandbox_(
            Concat("ActiveSync = 1\n\"ActiveSync Allow Attachments\" = 1\n\"Categories Support\" = 2\n", settings)) {}
  ~MailItemTest() override { UnInitialize_ActiveSync(); }

  // The file has to be in place before the row is inserted: the call passes no subject, yet the
  // row has one afterwards, as the test with the removed file shows. The function returns void
  // because ASSERT_TRUE demands it.
  void Deliver(std::string_view id, std::string_view message, std::string_view flags = {}) {
    folder_.Drop(id, message);
    ASSERT_TRUE(Direct_StoreIndex_InsertItem_UID(IndexedFolder::kPostoffice, IndexedFolder::kMailbox, folder_.Name(),
                                                 id, flags, {}));
  }

  // Gives no value when the index has no such item. Every call takes its own snapshot, so a test
  // may change the folder between two calls.
  std::optional<AS_ItemData> Get(std::string_view id, const DeviceOptions& options = {},
                                 FetchMode mode = FetchMode::Item, std::string_view version = "14.0") {
    AS_HTTPRequest request(Command(version));
    STOREINDEXTYPE index;
    EXPECT_TRUE(folder_.Snapshot(index));
    return AS_GetItemAsString(index, id, {.Request = request, .Options = options, .Mode = mode});
  }

  Sandbox sandbox_;
  IndexedFolder folder_{sandbox_};
};

TEST_F(MailItemTest, WritesHeadersFlagsAndAPlainBody) {
  // "]]>" would end a CDATA section early, so the writer has to split the subject over several
  // sections. Elements::Text joins them again.
  Deliver("A.MAI", ShortMessage("Odd ]]> subject", "Keywords: Red,Blue\r\n"), "\\SEEN \\FLAGGED");
  const auto data = Get("A.MAI");
  ASSERT_TRUE(data);
  // Plain mail carries no class of its own here, unlike a text message.
  EXPECT_THAT(data->Class, IsEmpty());
  const Elements item(*data);
  EXPECT_EQ(item.Text("Email:Subject"), "Odd ]]> subject");
  EXPECT_EQ(item.Text("Email:ThreadTopic"), "Odd ]]> subject");
  EXPECT_EQ(item.Text("Email:From"), "ann@example.test");
  EXPECT_EQ(item.Text("Email:To"), "jo@example.test");
  EXPECT_EQ(item.Text("Email:DisplayTo"), "Jo Example");
  EXPECT_EQ(item.Text("Email:Read"), "1");
  EXPECT_EQ(item.Text("Email:Flag/Email:FlagStatus"), "2");
  EXPECT_EQ(item.Text("Email:Flag/Email:FlagType"), "Follow up");
  EXPECT_EQ(item.Text("AirSyncBase:Body/AirSyncBase:Type"), "1");
  EXPECT_EQ(item.Text("AirSyncBase:Body/AirSyncBase:Data"), "Hello.\r\n");
  EXPECT_EQ(item.Text("Email:MessageClass"), "IPM.Note");
  EXPECT_EQ(item.Text("Email:ContentClass"), "urn:content-classes:message");
  EXPECT_EQ(item.Text("Email:InternetCPID"), "20127");
  // The path finds the first Category element only, hence "Red" without "Blue".
  EXPECT_EQ(item.Text("Email:Categories/Email:Category"), "Red");
  EXPECT_FALSE(Get("missing.MAI"));
}

TEST_F(MailItemTest, FillsInAMissingSubjectAndSender) {
  Deliver("A.MAI", "To: jo@example.test\r\n\r\nHi\r\n");
  const Elements item(*Get("A.MAI"));
  EXPECT_EQ(item.Text("Email:Subject"), "(No Subject)");
  // The placeholder has the usual shape of name and address, so a device still has a sender to
  // show.
  EXPECT_EQ(item.Text("Email:From"), "\"Undisclosed\" <undisclosed sender>");
  EXPECT_EQ(item.Text("Email:Read"), "0");
  // The empty Flag element is sent on purpose to say that nothing is flagged, so its presence and
  // its missing status are checked separately.
  EXPECT_TRUE(item.Has("Email:Flag"));
  EXPECT_FALSE(item.Has("Email:Flag/Email:FlagStatus"));
}

TEST_F(MailItemTest, TellsOnlyNewerClientsOfAForward) {
  Deliver("A.MAI", ShortMessage("a"), "$Forwarded");
  // The message is forwarded but was never marked as seen. A 14.0 client is told that it is read
  // and which verb was last executed; a 12.1 client gets neither.
  const Elements current(*Get("A.MAI", {}, FetchMode::FlagsOnly, "14.0"));
  EXPECT_EQ(current.Text("Email:Read"), "1");
  EXPECT_EQ(current.Text("Email2:LastVerbExecuted"), "3");
  // FlagsOnly leaves out everything but the state of the message.
  EXPECT_FALSE(current.Has("Email:Subject"));
  EXPECT_TRUE(current.Has("Email:Flag"));

  const Elements older(*Get("A.MAI", {}, FetchMode::FlagsOnly, "12.1"));
  EXPECT_EQ(older.Text("Email:Read"), "0");
  EXPECT_FALSE(older.Has("Email2:LastVerbExecuted"));
}

TEST_F(MailItemTest, CutsABodyAsTheDevicePrefers) {
  // 3 characters of opening tag, 9993 of text and 4 of closing tag make exactly 10000, the size
  // expected in every case below.
  const std::string html = Concat("<p>", std::string(9993, 'x'), "</p>");
  Deliver("A.MAI", Concat("Subject: long\r\nMIME-Version: 1.0\r\nContent-Type: text/html\r\n\r\n", html));
  // AllOrNone turns a cut into no data at all, still marked as truncated. The Untruncated mode
  // overrides the size that the device asked for. Without a size nothing is cut, and Truncated is
  // then absent or empty.
  const struct {
    const char* Preference;
    FetchMode Mode;
    const char* Truncated;
    size_t DataSize;
  } cases[] = {
      {"<TruncationSize>500</TruncationSize>", FetchMode::Item, "1", 500},
      {"<TruncationSize>500</TruncationSize><AllOrNone>1</AllOrNone>", FetchMode::Item, "1", 0},
      {"<TruncationSize>500</TruncationSize>", FetchMode::Untruncated, "", 10000},
      {"", FetchMode::Item, "", 10000},
  };
  for (const auto& c : cases) {
    // A MIME truncation applies to whole messages only.
    DeviceOptions options = Preferring(Concat("<BodyPreference><Type>2</Type>", c.Preference, "</BodyPreference>"));
    options.MIMETruncation = 1;
    const Elements item(*Get("A.MAI", options, c.Mode));
    SCOPED_TRACE(c.Preference);
    EXPECT_EQ(item.Text("AirSyncBase:Body/AirSyncBase:Type"), "2");
    // The estimate gives the size of the whole body, however little of it is sent.
    EXPECT_EQ(item.Text("AirSyncBase:Body/AirSyncBase:EstimatedDataSize"), "10000");
    EXPECT_EQ(item.Text("AirSyncBase:Body/AirSyncBase:Truncated"), c.Truncated);
    EXPECT_EQ(item.Text("AirSyncBase:Body/AirSyncBase:Data"), html.substr(0, c.DataSize));
  }

  // The preview is taken from the text and not from the markup, although the device asks for HTML.
  // CR and LF count as two of the five characters, which leaves three of the x's.
  const DeviceOptions preview = Preferring("<BodyPreference><Type>2</Type><Preview>5</Preview></BodyPreference>");
  // Five characters of the message's text, in which the paragraph begins with a line break.
  EXPECT_EQ(Elements(*Get("A.MAI", preview)).Text("AirSyncBase:Body/AirSyncBase:Preview"), "\r\nxxx");
}

// Adds a limit of the server's own to the common settings, small enough to cut even the short test
// message.
class EnforcedTruncationTest : public MailItemTest {
 protected:
  EnforcedTruncationTest() : MailItemTest("\"ActiveSync Plain Text Truncation Size\" = 4\n") {}
};

TEST_F(EnforcedTruncationTest, CutsAPlainBodyThatTheDeviceDidNotAskFor) {
  Deliver("A.MAI", ShortMessage("a"));
  const Elements unasked(*Get("A.MAI"));
  EXPECT_EQ(unasked.Text("AirSyncBase:Body/AirSyncBase:Truncated"), "1");
  // Four characters of "Hello." are left, and the body is marked as truncated like one that was
  // cut for the device.
  EXPECT_EQ(unasked.Text("AirSyncBase:Body/AirSyncBase:Data"), "Hell");

  // A preference for plain text lifts the server's limit even though it names no size.
  const Elements asked(*Get("A.MAI", Preferring("<BodyPreference><Type>1</Type></BodyPreference>")));
  EXPECT_EQ(asked.Text("AirSyncBase:Body/AirSyncBase:Data"), "Hello.\r\n");
}

TEST_F(MailItemTest, SendsTheRowOfAMessageWhoseFileIsGone) {
  Deliver("A.MAI", ShortMessage("Kept"), "\\SEEN");
  // Only the file goes; its row stays in the index. What is sent from here on can come from the
  // row alone.
  ASSERT_TRUE(RemoveFile(folder_.Path("A.MAI")));
  const Elements item(*Get("A.MAI"));
  EXPECT_EQ(item.Text("Email:Subject"), "Kept");
  EXPECT_EQ(item.Text("Email:Read"), "1");
  EXPECT_EQ(item.Text("Email:MessageClass"), "IPM.Note");
  EXPECT_EQ(item.Text("AirSyncBase:NativeBodyType"), "1");
  // The native type is still named, but no Body element is written, not even an empty one.
  EXPECT_FALSE(item.Has("AirSyncBase:Body"));
}

TEST_F(MailItemTest, SendsAWholeMessageByteForByte) {
  // The body holds everything that could be altered on the way: 8-bit characters, the end mark of
  // a CDATA section, a byte that is not valid UTF-8, and CR LF line ends.
  const std::string message =
      "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
      "Content-Transfer-Encoding: 8bit\r\n\r\nGr\xC3\xBC\xC3\x9F"
      "e ]]> \xFF\r\nline two\r\n";
  Deliver("A.MAI", message);
  // Type 4 asks for the whole message, and the MIME support has to allow it as well.
  const DeviceOptions options = Preferring("<BodyPreference><Type>4</Type></BodyPreference>", AS_MimeSupport::Always);
  const Elements item(*Get("A.MAI", options));
  // The header elements are decoded as usual even though the body keeps the encoded subject line.
  EXPECT_EQ(item.Text("Email:Subject"), "Grüße");
  EXPECT_EQ(item.Text("AirSyncBase:Body/AirSyncBase:Type"), "4");
  EXPECT_EQ(item.Text("AirSyncBase:Body/AirSyncBase:Data"), message);
  EXPECT_EQ(item.Text("AirSyncBase:NativeBodyType"), "1");

  // Without the device's wish for MIME, the text is decoded and reduced to well-formed UTF-8.
  const Elements text(*Get("A.MAI"));
  // The byte \xFF is dropped and the blank before it stays. The umlaut and the sharp s are valid
  // and pass unchanged.
  EXPECT_EQ(text.Text("AirSyncBase:Body/AirSyncBase:Data"),
            "Gr\xC3\xBC\xC3\x9F"
            "e ]]> \r\nline two\r\n");
}

TEST_F(MailItemTest, SendsAWholeMessageAsAPartOfAMultipartAnswer) {
  // The s suffix makes a std::string with its full length. As a plain C string the message would
  // end at the zero byte.
  const std::string message = "Subject: x\r\nMIME-Version: 1.0\r\n\r\n\x00\x01\xFE]]>\r\n.\n\r"s;
  Deliver("A.MAI", message);
  // Built here and not by Command, since the request has to say that it accepts an answer in
  // several parts.
  MESSAGECOMMANDPACK command =
      InitMessageCommandPack(RawRequest("POST /Microsoft-Server-ActiveSync?Cmd=ItemOperations&DeviceId=Phone",
                                        "MS-ASProtocolVersion: 14.0\r\nMS-ASAcceptMultiPart: T\r\n"));
  command.Postoffice = "po";
  command.Mailbox = "jo";
  const auto response = std::make_shared<AS_HTTPResponse>(command);
  response->DefaultNamespace = "ItemOperations";
  // The pages of the namespaces used in the item are registered before anything is written.
  for (const AS_CodePage page : {AS_CodePage::ItemOperations, AS_CodePage::Email, AS_CodePage::AirSyncBase}) {
    response->Pages.Add(page);
  }

  STOREINDEXTYPE index;
  ASSERT_TRUE(folder_.Snapshot(index));
  const DeviceOptions options = Preferring("<BodyPreference><Type>4</Type></BodyPreference>", AS_MimeSupport::Always);
  // Passing the response is what lets the body leave the XML and travel as a separate part. Get
  // passes none, so there the body stays inline.
  const auto data = AS_GetItemAsString(index, "A.MAI",
                                       {.Request = response->Request, .Options = options, .Response = response.get()});
  ASSERT_TRUE(data);
  const Elements item(*data);
  // Part has no prefix because ItemOperations is the default namespace of this response. It holds
  // the number of the part that carries the message, in place of the Data element.
  EXPECT_EQ(item.Text("AirSyncBase:Body/Part"), "1");
  EXPECT_FALSE(item.Has("AirSyncBase:Body/AirSyncBase:Data"));

  // The item's elements must be in the body before ProcessPostResponse puts the answer together.
  // The message then follows the XML, so it has to be the very end of the text, byte for byte.
  AS_Writer xml = response->StartBody("ItemOperations");
  xml.Append(data->Xml);
  response->SetBody(std::move(xml));
  EXPECT_THAT(response->ProcessPostResponse().Text, testing::EndsWith(message));
}

TEST_F(MailItemTest, ListsAttachmentsWithReferences) {
  // Of the three parts the first is the text itself and must not be listed. The second is an
  // embedded message without a name, the third a picture with a name and a content id.
  Deliver("A.MAI",
          "Subject: att\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
          "--b\r\nContent-Type: text/plain\r\n\r\nSee attached.\r\n"
          "--b\r\nContent-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\nInner.\r\n"
          "--b\r\nContent-Type: image/png; name=\"dot.png\"\r\nContent-Id: <dot@x>\r\n"
          "Content-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n--b--\r\n");
  const Elements item(*Get("A.MAI"));
  const pugi::xml_node list = item.Node("AirSyncBase:Attachments");
  std::vector<std::string> names;
  for (const pugi::xml_node attachment : list.children("AirSyncBase:Attachment")) {
    names.push_back(attachment.child_value("AirSyncBase:DisplayName"));
    // The reference is what a device later sends to fetch the attachment, so it must lead back to
    // the folder, the message and the part.
    const auto reference = MessagePartQualifier::GetFromBase64(attachment.child_value("AirSyncBase:FileReference"));
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->Folder, "Inbox");
    EXPECT_EQ(reference->MessageId, "A.MAI");
    EXPECT_GT(reference->PartNumber, 0);
  }
  // The nameless embedded message gets a made-up name, and the order is that of the parts in the
  // message.
  EXPECT_THAT(names, testing::ElementsAre("attachment.eml", "dot.png"));
  // The content id loses its angle brackets. The picture counts as inline although it has no
  // Content-Disposition header.
  EXPECT_EQ(std::string(list.last_child().child_value("AirSyncBase:ContentId")), "dot@x");
  EXPECT_EQ(std::string(list.last_child().child_value("AirSyncBase:IsInline")), "1");
}

TEST_F(MailItemTest, DescribesAMeetingRequest) {
  Deliver("A.MAI",
          "Subject: Meet\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"b\"\r\n\r\n"
          "--b\r\nContent-Type: text/calendar; method=REQUEST\r\n\r\n"
          "BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nBEGIN:VTIMEZONE\r\nTZID:Berlin\r\nBEGIN:STANDARD\r\n"
          "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\n"
          "TZOFFSETTO:+0100\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
          "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\n"
          "END:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:u1\r\nDTSTART;TZID=Berlin:20240110T090000\r\n"
          "DTEND;TZID=Berlin:20240110T100000\r\nDTSTAMP:20240101T120000Z\r\nLOCATION:Room 1\r\n"
          "ORGANIZER;CN=Ann Example:MAILTO:ann@example.test\r\nX-MICROSOFT-CDO-BUSYSTATUS:TENTATIVE\r\n"
          "DESCRIPTION:Agenda\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n--b--\r\n");
  const Elements item(*Get("A.MAI"));
  EXPECT_EQ(item.Text("Email:MessageClass"), "IPM.Schedule.Meeting.Request");
  EXPECT_EQ(item.Text("Email:ContentClass"), "urn:content-classes:calendarmessage");
  // The message has no text part, so the body is taken from the description of the event.
  EXPECT_EQ(item.Text("AirSyncBase:Body/AirSyncBase:Data"), "Agenda");
  // 9:00 in January falls into standard time at +0100, which makes 8:00 UTC. The offset has to
  // come from the VTIMEZONE in the message, as "Berlin" is just a label defined there.
  EXPECT_EQ(item.Text("Email:MeetingRequest/Email:StartTime"), "2024-01-10T08:00:00.000Z");
  EXPECT_EQ(item.Text("Email:MeetingRequest/Email:EndTime"), "2024-01-10T09:00:00.000Z");
  EXPECT_EQ(item.Text("Email:MeetingRequest/Email:DTStamp"), "2024-01-01T12:00:00.000Z");
  EXPECT_EQ(item.Text("Email:MeetingRequest/Email:Organizer"), "\"Ann Example\" <ann@example.test>");
  EXPECT_EQ(item.Text("Email:MeetingRequest/Email:BusyStatus"), "1");
  EXPECT_EQ(item.Text("Email:MeetingRequest/Email:Location"), "Room 1");
  const AS_TimeZone zone =
      AS_TimeZone::FromBytes(FromBase64(item.Text("Email:MeetingRequest/Email:TimeZone")).value_or(""));
  // The bias is what is added to local time to get UTC, so +0100 becomes -60 minutes. The daylight
  // bias comes on top of it: -120 minutes in summer, which is +0200.
  EXPECT_EQ(zone.Bias, -60);
  EXPECT_EQ(zone.DaylightBias, -60);
  EXPECT_EQ(zone.StandardDate.Month, 10);

  const std::string id = FromBase64(item.Text("Email:MeetingRequest/Email:GlobalObjId")).value_or("");
  // The parts add up to 55 bytes: 40 in front of the data, then 8 for the "vCal-Uid" mark, 4 for a
  // number, 2 for the UID "u1" and 1 for the closing zero.
  ASSERT_EQ(id.size(), 16u + 20 + 4 + 8 + 4 + 2 + 1);
  EXPECT_EQ(id.substr(0, 4), std::string("\x04\x00\x00\x00", 4));
  // The length at offset 36 is little-endian and counts what follows it: 8 + 4 + 2 + 1 = 15. The
  // explicit lengths of the strings keep their zero bytes.
  EXPECT_EQ(id.substr(36, 4), std::string("\x0F\x00\x00\x00", 4));
  EXPECT_EQ(id.substr(40), std::string("vCal-Uid\x01\x00\x00\x00u1\x00", 15));
}

TEST(PropertyCodes, ConvertBothWays) {
  const FileTime march = *ConvertVCALTimetoFILETIME("20240305T140709Z");
  // An empty Written means that no element at all is expected. The largest 32-bit Unix time and
  // the zero time both count as no date. Importance maps 1 to 2, 3 to 1 and 5 to 0, and the
  // unknown 7 falls back to the middle value 1; an unknown level falls back to 0. Any non-zero
  // boolean is written as 1.
  const struct {
    PropCode Code;
    PropertyValue Value;
    const char* Written;
  } out[] = {
      {PropCode::CompactTime, march, "20240305T140709Z"},
      {PropCode::CompactTime, UnixTimeToFileTime(2147483647), ""},
      {PropCode::DelimitedTime, FileTime(), ""},
      {PropCode::DelimitedTime, march, "2024-03-05T14:07:09.000Z"},
      {PropCode::Importance, "3", "1"},
      {PropCode::Importance, "1", "2"},
      {PropCode::Importance, "5", "0"},
      {PropCode::Importance, "7", "1"},
      {PropCode::Level, 7, "0"},
      {PropCode::Level, 2, "2"},
      {PropCode::Boolean, 5, "1"},
      {PropCode::Address, "no address", ""},
      {PropCode::Guid, "AB-CD", "ABCD"},
      {PropCode::Text, "=?UTF-8?Q?Gr=C3=BC=C3=9Fe?=",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
  };
  for (const auto& c : out) {
    AS_Writer xml;
    AS_WriteProp(xml, "V", c.Code, c.Value);
    const std::string expected = *c.Written ? Concat("<V><![CDATA[", c.Written, "]]></V>") : "";
    // The code's number is printed because all cases write the same element name.
    EXPECT_EQ(xml.Xml(), expected) << static_cast<int>(c.Code);
  }

  // The code names the stored form, and the delimited spelling that devices send is accepted for
  // it too.
  EXPECT_EQ(AS_ConvertToStoreValue("2024-03-05T14:07:09.000Z", PropCode::CompactTime), PropertyValue(march));
  // Only the bare address is stored; the display name is lost.
  EXPECT_EQ(AS_ConvertToStoreValue("\"Ann\" <ann@example.test>", PropCode::Address), PropertyValue("ann@example.test"));
  EXPECT_EQ(AS_ConvertToStoreValue("Gr\xC3\xBC\xC3\x9F"
                                   "e",
                                   PropCode::Text),
            PropertyValue("=?UTF-8?Q?Gr=C3=BC=C3=9Fe?="));
  // The same text as before, but Verbatim keeps the raw UTF-8 where Text stores an encoded word.
  EXPECT_EQ(AS_ConvertToStoreValue("Gr\xC3\xBC\xC3\x9F"
                                   "e",
                                   PropCode::Verbatim),
            PropertyValue("Gr\xC3\xBC\xC3\x9F"
                          "e"));
  // A boolean is stored as a number, so the text "0" must not be kept as a string.
  EXPECT_EQ(AS_ConvertToStoreValue("0", PropCode::Boolean), PropertyValue(0));
}

}  // namespace
}  // namespace ombrelin
