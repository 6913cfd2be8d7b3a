/*
 * Checks how a body, an HTML body or a calendar is put into a MIME message and read back, first on
 * strings and then on files. WithMessageProperty returns the changed message, or nothing when the
 * message cannot take the change. The file tests add what a string cannot show: a failed write
 * leaves the old content, a save keeps parts that the row does not hold, and headers for UIDs and
 * flags come and go by configuration.
 */
#include "store/index/message_file.h"

#include <algorithm>

#include <gmock/gmock.h>

#include "formats/mime/boundary_info.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;

// The text part reads back as "old". The HTML part is marked as an attachment, so it must never be
// taken for the message's HTML body.
const std::string kMultipart = NormaliseLineFeeds(R"(Subject: old
Content-Type: multipart/mixed; boundary=b

--b
Content-Type: text/plain; charset=iso-8859-1; format=flowed
Content-Transfer-Encoding: base64

b2xk
--b
Content-Type: text/html
Content-Disposition: attachment

<p>file
--b--
)");

// The content headers describe the old body, so they move into the first part with it, while
// Subject stays at the top. The calendar keeps its own line end, and the line break before the
// closing delimiter comes on top of it, hence the blank line there.
TEST(MessageBodies, ACalendarWrapsASinglePartWithItsOwnHeaders) {
  const auto wrapped =
      WithMessageProperty("Content-Type: text/html\r\nSubject: s\r\nContent-Transfer-Encoding: base64\r\n\r\nb2xk",
                          "VCALENDAR", "BEGIN:\r\n");
  EXPECT_EQ(wrapped, NormaliseLineFeeds("Subject: s\nContent-Type: multipart/mixed;\n\t"
                                        R"(boundary="----------677C251E373B0A"

------------677C251E373B0A
Content-Type: text/html
Content-Transfer-Encoding: base64

b2xk
------------677C251E373B0A
Content-Type: text/calendar; charset=utf-8
Content-Transfer-Encoding: 7bit

BEGIN:

------------677C251E373B0A--
)"));
}

// The new text is not ASCII, so charset and transfer encoding have to change with it: "ä" is C3 A4
// in UTF-8 and is written as =C3=A4. The format parameter stays, now in quotes.
TEST(MessageBodies, ANewBodyChangesOnlyItsPartAndThatPartsHeaders) {
  EXPECT_EQ(WithMessageProperty(kMultipart, "BODY", "ä"),
            ReplaceMultipleStrings(kMultipart, {{"iso-8859-1; format=flowed", "utf-8; format=\"flowed\""},
                                                {"base64", "quoted-printable"},
                                                {"b2xk", "=C3=A4"}}));
  // The new HTML body must not overwrite the attachment, though both are text/html.
  EXPECT_THAT(*WithMessageProperty(kMultipart, "BODY_HTML", "<p>new"), HasSubstr("\r\n<p>file\r\n"));
  // The header names a boundary that does not occur in the body, so there is no part to change and
  // nothing is returned.
  EXPECT_FALSE(WithMessageProperty("Content-Type: multipart/mixed; boundary=b\r\n\r\nbroken", "BODY", "x"));
}

TEST(MessageBodies, EveryTextReadsBackWhateverTheOrder) {
  // Holds the delimiters of both the generated messages and kMultipart. Text like this must not be
  // able to end a part early.
  const std::string delimiters = "\r\n------------677C251E373B0A--\r\n--b\r\n";
  // The starts cover an empty message, headers without a blank line, bare line feeds, a lone
  // calendar and a full multipart.
  for (const std::string& start : {std::string(), std::string("Subject: s\r\n"), std::string("A: 1\n\nold\n"),
                                   std::string("Content-Type: text/calendar\r\n\r\nBEGIN:old"), kMultipart}) {
    for (const std::string& tail : {std::string(), std::string(" ä=\r\n"), delimiters}) {
      // Listed in ascending order, because next_permutation reports the end when it wraps round to
      // that order. Starting there visits all six orders.
      std::vector<std::pair<std::string, std::string>> properties = {
          {"BODY", "PR_BODY"}, {"BODY_HTML", "PR_BODY_HTML"}, {"VCALENDAR", "PR_BNP_vCalendar"}};
      do {
        std::string message = start;
        // The first pass adds each property and the second replaces it, so both paths run in every
        // order.
        for (const auto& [name, property] : properties) message = WithMessageProperty(message, name, "first").value();
        for (const auto& [name, property] : properties) {
          message = WithMessageProperty(message, name, "BEGIN:" + name + tail).value();
        }
        for (const auto& [name, property] : properties) {
          EXPECT_EQ(MessageProperty(message, property), "BEGIN:" + name + tail) << message;
        }
      } while (std::ranges::next_permutation(properties).found);
    }
  }
}

TEST(MessageFile, IsReplacedWholeOrNotAtAll) {
  const Sandbox sandbox;
  const std::string path = sandbox.Path("m.CAL");
  // A body cannot be set on a file that does not exist, yet the calendar call below creates it,
  // since its value is a whole message with headers. That value is stored as it stands.
  EXPECT_FALSE(MAI_SetProperty(path, "BODY", "text"));
  const std::string whole = "Subject: =?utf-8?Q?=C3=A4?=\r\n" + MAI_CalendarBody("text", "BEGIN:one");
  ASSERT_TRUE(MAI_SetProperty(path, "VCALENDAR", whole));
  {
    // Without a name the fault is not tied to one file, so a write under a temporary name would
    // not escape it.
    const FileFault fault(FileOperation::Write);
    EXPECT_FALSE(MAI_SetProperty(path, "VCALENDAR", "BEGIN:two"));
    EXPECT_FALSE(SaveIndexItemToMAI(path, {.Body = "lost"}));
  }
  EXPECT_THAT(sandbox.Output(OutputChannel::StandardOutput), HasSubstr("Unable to update message body"));
  EXPECT_EQ(sandbox.Read(path), whole);

  ASSERT_TRUE(MAI_SetProperty(path, "VCALENDAR", "BEGIN:two"));
  EXPECT_EQ(GetProprertyFromStore(path, "PR_BNP_vCalendar"), "BEGIN:two");
  EXPECT_EQ(GetProprertyFromStore(path, "PR_BODY"), "text");
  EXPECT_EQ(GetProprertyFromStore(path, "PR_SUBJECT"), "ä");
  EXPECT_FALSE(GetProprertyFromStore(path, "PR_BODY_HTML"));
}

TEST(MessageFile, SavingANoteKeepsWhatTheRowDoesNotHold) {
  const Sandbox sandbox;
  const std::string path = sandbox.Write("n.MAI", kMultipart);
  // A line break within the value would end the header line, so it has to become a space. The body
  // is left unset here, and the old one must survive.
  ASSERT_TRUE(SaveIndexItemToMAI(path, {.Subject = "two\r\nlines"}));
  EXPECT_EQ(GetProprertyFromStore(path, "PR_SUBJECT"), "two lines");
  EXPECT_EQ(GetProprertyFromStore(path, "PR_BODY"), "old");

  ASSERT_TRUE(SaveIndexItemToMAI(path, {.Body = "new"}));
  // The new body is also given out as the HTML body, while the attachment stays as it was.
  EXPECT_EQ(GetProprertyFromStore(path, "PR_BODY_HTML"), "new");
  EXPECT_EQ(BoundaryInfo::Load(path)->Fetch_AttachmentsIntoList(AttachmentRule::Marked).at(0).Body, "<p>file");
  EXPECT_FALSE(SaveIndexItemToMAI(sandbox.Path("missing.MAI"), {}));
}

TEST(MessageFile, UidBranding) {
  Sandbox sandbox;
  // The X-UID line after the blank line is body text and must survive every change to the headers.
  const std::string original = "X-TQTempFlags: \\Seen\r\nA: 1\r\n\r\nX-UID: body\n";
  const std::string path = sandbox.Write("m.MAI", original);
  // With branding off, both calls report success and leave the file untouched.
  EXPECT_TRUE(MAI_SetUID(path, 1, 2) && MAI_ClearTempFlags(path));
  EXPECT_EQ(sandbox.Read(path), original);

  sandbox.Configure("\"UID Branding Enabled\" = 1");
  EXPECT_TRUE(MAI_HasTempFlags(path));
  // A first number of 0 is left out, which gives "2", while 4000000000 and 3 give "4000000000.3".
  // The second call replaces the header of the first. Its value is above 2147483647, so it would
  // not fit a signed 32-bit integer.
  EXPECT_TRUE(MAI_SetUID(path, 0, 2));
  EXPECT_THAT(sandbox.Read(path), HasSubstr("A: 1\r\nX-UID: 2\r\n\r\n"));
  EXPECT_TRUE(MAI_SetUID(path, 4000000000, 3));
  EXPECT_THAT(sandbox.Read(path), HasSubstr("A: 1\r\nX-UID: 4000000000.3\r\n\r\n"));
  // Removes the X-UID header along with the temporary flags.
  EXPECT_TRUE(MAI_ClearTempFlags(path));
  EXPECT_EQ(sandbox.Read(path), "A: 1\r\n\r\nX-UID: body\n");

  // With no such header left, the file must not be written again, or its changed stamp would make
  // it look modified.
  const auto before = GetFileInfo(path);
  EXPECT_TRUE(MAI_ClearTempFlags(path));
  EXPECT_TRUE(GetFileInfo(path)->SameVersion(*before));
}

}  // namespace
}  // namespace ombrelin
