/*
 * Checks how the text of a mail becomes a MessageSummary, both by calling the two readers directly
 * and through GetMessageHeaders, which takes the text from a file and picks the reader by a
 * setting. The early tests compare single fields; the later ones write messages into a sandbox and
 * compare the result with what a reader makes of the whole text in memory. The sample message and
 * the multipart wrapper are shared, so one part can be tried alone and nested. Settings made
 * through a Sandbox count for the calls after them, so the order of Configure and reading matters.
 */
#include "store/index/message_summary.h"

#include <thread>

#include <gtest/gtest.h>

#include "foundation/base64.h"
#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

// The two dates differ, so that a test can tell which header a summary took its date from.
constexpr std::string_view kSent = "Mon, 1 Mar 2021 09:00:00 +0000";
constexpr std::string_view kArrived = "Tue, 2 Mar 2021 10:00:00 +0000";

// The date of the first Received header sits on a continuation line, several other headers are
// folded too, and a second Subject follows the blank line, where it must be taken as body text.
const std::string kMessage =
    Concat("Received: by last;\r\n\t", kArrived, "\r\nReceived: by first; ", kSent, "\r\nDate: ", kSent,
           "\r\nFrom: Jö <jo@x.test>\r\nTo: a@x.test,\r\n b@x.test\r\nCC: c@x.test\r\n"
           "Subject: =?utf-8?Q?a?=\r\n =?utf-8?Q?b?=\r\nKeywords: one,\r\n two\r\nX-Priority: 1 (Highest)\r\n"
           "Message-ID: <1@x.test>\r\nThread-Index: AQ==\r\nList-Unsubscribe: <mailto:u@x.test>\r\nX-Read: 1\r\n"
           "X-UID: 77.5\r\n\r\nSubject: in the body\r\n");

// The given part comes second, after a plain text part, so a reader has to pass an inner boundary
// to reach it. The part must bring its own headers and the blank line after them.
std::string Multipart(std::string_view part, std::string_view subtype = "mixed") {
  return Concat("Content-Type: multipart/", subtype, "; boundary=b\r\n\r\n--b\r\n\r\ntext\r\n--b\r\n", part,
                "\r\n--b--\r\n");
}

TEST(MessageSummary, BothReadersAgreeOnTheCommonHeaders) {
  for (const auto read : {SummariseMessage, SummariseMessageByLines}) {
    const MessageSummary summary = read(kMessage, {.TempFlags = "\\Flagged"});
    EXPECT_EQ(summary.From, "Jö <jo@x.test>");
    EXPECT_EQ(summary.Cc, "c@x.test");
    // The fold between the two encoded words disappears, whereas the fold in Keywords leaves one
    // space behind.
    EXPECT_EQ(summary.Subject, "=?utf-8?Q?a?==?utf-8?Q?b?=");
    EXPECT_EQ(summary.Keywords, "one, two");
    EXPECT_EQ(summary.MessageId, "<1@x.test>");
    EXPECT_EQ(summary.Importance, 1);
    EXPECT_EQ(summary.MessageDate, FormatDate(kSent));
    // The topmost Received header counts; the one below it carries kSent and would give the wrong
    // day.
    EXPECT_EQ(summary.ReceivedDate, FormatDate(kArrived));
    // The caller's flags stay in front, and the flags that follow from the headers are appended to
    // them.
    EXPECT_EQ(summary.TempFlags, "\\Flagged $IsMailingList \\SEEN");
    EXPECT_TRUE(summary.Read);
    EXPECT_FALSE(summary.HasAttachments);
  }
}

TEST(MessageSummary, DefaultsAndLimits) {
  // The letter ä takes two bytes in UTF-8, which makes the subject 1024 bytes long. The 1022 that
  // remain show that a letter on the limit is dropped whole instead of being cut in half. The
  // other values are defaults: priority 0 becomes 3, X-Read: 10 does not pass for 1, and Date
  // stands in for the absent Received header.
  const MessageSummary summary = SummariseMessage(
      Concat("X-Priority: 0\nX-Read: 10\nDate: ", kSent, "\nSubject: ", std::string(1022, 'x'), "ä\n\n"));
  EXPECT_EQ(summary.From, "Unknown");
  EXPECT_EQ(summary.Importance, 3);
  EXPECT_FALSE(summary.Read);
  EXPECT_EQ(summary.ReceivedDate, FormatDate(kSent));
  EXPECT_EQ(summary.Subject, std::string(1022, 'x'));
}

TEST(MessageSummary, MeetingMessagesGetTheirClass) {
  // The method stands on a folded line and the text is in base64, so a reader must unfold the
  // header to see the first and decode the body to see PARTSTAT.
  const auto calendar = [](std::string_view method, std::string_view text) {
    return Concat("Content-Type: text/calendar;\r\n method=", method, "\r\nContent-Transfer-Encoding: base64\r\n\r\n",
                  ToBase64(text));
  };
  // The first entry spells out std::pair because the element type is deduced from it; the braces
  // after it convert to that type. COUNTER is a method that gets no class.
  for (const auto& [part, expected] : {
           std::pair{calendar("REQUEST", ""), "IPM.Schedule.Meeting.Request"},
           {calendar("REPLY", "PARTSTAT=ACCEPTED"), "IPM.Schedule.Meeting.Resp.Pos"},
           {calendar("REPLY", "PARTSTAT=DECLINED"), "IPM.Schedule.Meeting.Resp.Neg"},
           {calendar("REPLY", ""), "IPM.Schedule.Meeting.Resp"},
           {calendar("CANCEL", ""), "IPM.Schedule.Meeting.Canceled"},
           {calendar("COUNTER", ""), ""},
       }) {
    EXPECT_EQ(SummariseMessage(part).Class, expected);
    EXPECT_EQ(SummariseMessage(Multipart(part)).Class, expected);
    // A class named in the message's own header takes precedence over the one derived from the
    // calendar part.
    EXPECT_EQ(SummariseMessage("X-TQ-Class: IPM.Note\r\n" + Multipart(part)).Class, "IPM.Note");
  }
}

TEST(MessageSummary, AttachmentsAreVerifiedInTheBody) {
  Sandbox sandbox;
  const std::string_view attached = "Content-Disposition: attachment\r\n\r\nx";
  for (const auto read : {SummariseMessage, SummariseMessageByLines}) {
    // The readers are called through pointers here, and pointers carry no default arguments, so
    // the empty options must be written out.
    EXPECT_TRUE(read(attached, {}).HasAttachments);
    EXPECT_TRUE(read(Multipart(attached), {}).HasAttachments);
    // The header claims an attachment, but the second part has no disposition, and the body
    // decides.
    EXPECT_FALSE(read("X-MS-Has-Attach: yes\r\n" + Multipart("\r\nx"), {}).HasAttachments);
  }
  // The line reader skips multipart/alternative when it looks for attachments, until the setting
  // below tells it otherwise.
  EXPECT_FALSE(SummariseMessageByLines(Multipart(attached, "alternative")).HasAttachments);
  sandbox.Configure("\"Indexing Parses Multipart Alternative For Attachments\" = 1");
  EXPECT_TRUE(SummariseMessageByLines(Multipart(attached, "alternative")).HasAttachments);
}

TEST(MessageSummary, TheSettingChoosesTheReader) {
  Sandbox sandbox;
  const std::string path = sandbox.Write("m.MAI", kMessage);
  const MessageSummaryOptions branding{.UidBranding = true, .FolderUidValidity = 77};
  const auto structured = GetMessageHeaders(path, branding);
  // The text of To shows which reader ran: the structured one leaves a space where the header was
  // folded, the line reader leaves none.
  EXPECT_EQ(structured->To, "a@x.test, b@x.test");
  EXPECT_EQ(structured->ThreadIndex, "AQ==");
  EXPECT_EQ(structured->Size, kMessage.size());
  EXPECT_EQ(structured->Modified, GetFileModifiedDate(path));
  EXPECT_FALSE(GetMessageHeaders(sandbox.Path("missing.MAI"), branding));

  sandbox.Configure("\"New Indexing\" = 0");
  EXPECT_EQ(GetMessageHeaders(path, branding)->To, "a@x.test,b@x.test");
  EXPECT_EQ(GetMessageHeaders(path, branding)->BrandedUid, 5u);
  // X-UID is 77.5, a folder validity and a UID. Under validity 77 it gives UID 5; under 78 it
  // belongs to another folder and gives nothing.
  EXPECT_FALSE(GetMessageHeaders(path, {.UidBranding = true, .FolderUidValidity = 78})->BrandedUid);
}

// A large message of one plain part is read only as far as its header block; the summary must be the one that the
// whole text gives, and a message whose body tells more must still be read whole.
TEST(MessageSummary, ALargeMessageIsReadAsFarAsItsSummaryNeeds) {
  Sandbox sandbox;
  const std::string padding(100'000, 'x');
  // In the third and the last case the deciding text lies behind the padding, so stopping at the
  // header block would lose the attachment or the declined reply. In the fourth, the disposition
  // text is inside a part's body and is no header.
  const std::string cases[] = {
      Concat("Subject: file\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n",
             "Content-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\n", padding),
      Concat("Subject: plain\r\n\r\n", padding),
      Multipart(Concat(padding, "\r\n--b\r\nContent-Disposition: attachment\r\n\r\nx")),
      Concat("X-MS-Has-Attach: yes\r\n", Multipart(Concat(padding, "\r\nContent-Disposition: attachment"))),
      Concat("Content-Type: text/calendar; method=REPLY\r\n\r\n", padding, "\r\nPARTSTAT=DECLINED\r\n"),
  };
  for (const std::string_view indexing : {"1", "0"}) {
    sandbox.Configure(Concat("\"New Indexing\" = ", indexing));
    // The reference must come from the reader that the setting selects, since the two differ in
    // details.
    const auto read = indexing == "1" ? SummariseMessage : SummariseMessageByLines;
    for (const std::string& text : cases) {
      const std::string name = text.substr(0, 40);
      const auto summary = GetMessageHeaders(sandbox.Write("m.MAI", text), {});
      ASSERT_TRUE(summary) << name;
      const MessageSummary whole = read(text, {});
      EXPECT_EQ(summary->Size, text.size()) << name;
      EXPECT_EQ(summary->HasAttachments, whole.HasAttachments) << name;
      EXPECT_EQ(summary->Class, whole.Class) << name;
      EXPECT_EQ(summary->Subject, whole.Subject) << name;
      EXPECT_EQ(summary->HeaderBlock, whole.HeaderBlock) << name;
    }
  }
}

// A file that the thread has just written whole is summarised from its bytes as a read would summarise it; any other
// file, and the same file on another thread or once the note is gone, is read.
TEST(MessageSummary, AFileJustWrittenIsSummarisedAsItsReadWould) {
  Sandbox sandbox;
  const std::string path = sandbox.Write("m.MAI", kMessage);
  const auto read = GetMessageHeaders(path, {});
  ASSERT_TRUE(read);
  const std::string changed = Concat("Subject: other\r\n", kMessage);
  // Two seconds past the real time of the file, so a stamp taken from the disk would be noticed.
  const FileTime stamp{GetFileInfo(path)->Modified.Ticks + 2 * kTicksPerSecond};
  {
    WrittenMessageFiles written;
    // The changed text is noted but not written: the disk still holds kMessage, and a result of
    // the changed size can have come from the note alone.
    written.Add({path, changed, stamp});
    const auto noted = GetMessageHeaders(path, {});
    ASSERT_TRUE(noted);
    const MessageSummary whole = SummariseMessage(changed, {});
    EXPECT_EQ(noted->Subject, whole.Subject);
    EXPECT_EQ(noted->Size, changed.size());
    EXPECT_EQ(noted->Written, stamp);
    EXPECT_EQ(noted->Modified, ConvertToFileTime64(stamp));
    EXPECT_EQ(GetMessageHeaders(sandbox.Write("n.MAI", kMessage), {})->Subject, read->Subject);
    // Joined at once, so the check ends while the note still exists and the captured references
    // are valid.
    std::thread([&] { EXPECT_EQ(GetMessageHeaders(path, {})->Subject, read->Subject); }).join();
  }
  EXPECT_EQ(GetMessageHeaders(path, {})->Subject, read->Subject);
  EXPECT_EQ(GetMessageHeaders(path, {})->Size, kMessage.size());
}

}  // namespace
}  // namespace ombrelin
