/*
 * Tests how a MIME message is split into parts, how bodies and attachments are picked and decoded,
 * and how a draft becomes a message. GetBoundaryList yields the flat list of parts, while
 * BoundaryInfo and MessageParser answer questions about one message held in memory or loaded from
 * a file. Many of the tests share kNested, a multipart inside a multipart with misleading lines,
 * and compare against its decoded text, kNestedText. The draft tests pin the generated text and
 * then feed a generated message back to the reader.
 */
#include <gmock/gmock.h>

#include "formats/mime/message_draft.h"
#include "formats/mime/message_parser.h"
#include "formats/mime/message_properties.h"
#include "foundation/strings.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;

// The inner boundary starts like the outer one, and the text has lines that start like both.
constexpr std::string_view kNested = R"(Subject: =?utf-8?Q?Gr=C3=BC=C3=9Fe?=
Content-Type: multipart/mixed; boundary="b"

preamble
--b
Content-Type: multipart/alternative; boundary=b1

--b1
Content-Type: text/plain; charset=iso-8859-1
Content-Transfer-Encoding: quoted-printable

Gr=FC=DFe
--b1x
--=20
Jo
--b1
Content-Type: text/calendar; method=REQUEST
Content-Transfer-Encoding: base64

QkVHSU4=
--b1--
--b
Content-Type: image/png; name="=?utf-8?B?w6QucG5n?="
Content-ID: <logo@x>
Content-Transfer-Encoding: base64

AAEC
--b
Content-Type: text/html
Content-Disposition: attachment; filename*0*=utf-8''%C3%A4;
 filename*1=".htm"

<p>attached
--b

no headers
--b--
epilogue
)";
// The body after quoted-printable and iso-8859-1 are undone: =FC is "ü", =DF is "ß" and =20 is the
// blank of the signature line. "--b1x" stays because more than the boundary stands on that line.
// The line end after "Jo" belongs to the next delimiter and not to the text.
constexpr std::string_view kNestedText = "Grüße\r\n--b1x\r\n-- \r\nJo";

std::vector<std::string> TypesOf(const BoundaryList& list) {
  std::vector<std::string> types;
  for (const LocatedSection& part : list.Parts) types.push_back(part.Section.ContentType);
  return types;
}

// A part here has no header of its own, so the blank line comes straight after the delimiter.
std::string FlatMessage(size_t parts) {
  std::string text = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
  for (size_t i = 0; i < parts; ++i) text += "--b\r\n\r\nx\r\n";
  return text + "--b--";
}

TEST(BoundaryList, ListsTheLeavesWithEitherLineEnd) {
  // The raw literal has bare LFs, and NormaliseLineFeeds gives the same message with CRLF.
  for (const std::string& text : {std::string(kNested), NormaliseLineFeeds(kNested)}) {
    const BoundaryList list = GetBoundaryList(text);
    EXPECT_TRUE(list.Complete);
    // The multiparts themselves are not listed. The last part has no Content-Type and so counts as
    // text/plain.
    ASSERT_THAT(TypesOf(list), ElementsAre("text/plain", "text/calendar", "image/png", "text/html", "text/plain"));
    EXPECT_EQ(list.Parts[1].Section.EnclosingBoundary, "b1");
    // PartIndex starts at 1 and runs on across the nesting levels, so the fifth leaf has 5.
    EXPECT_EQ(list.Parts[4].Section.PartIndex, 5);
    EXPECT_EQ(list.Parts[4].Pieces.Body, "no headers");
  }
}

TEST(BoundaryList, RecordsFramingOnRequest) {
  std::vector<int> kinds;
  for (const auto& part : GetBoundaryList(kNested, Framing::Record).Parts) kinds.push_back(int(part.Section.Kind));
  // The five leaves show as 0. A 50 leads the list, and the pair 100, 200 follows the two inner
  // leaves and then the three outer ones. The test compares plain integers, so changed enum values
  // would fail it.
  EXPECT_THAT(kinds, ElementsAre(50, 0, 0, 100, 200, 0, 0, 0, 100, 200));
}

TEST(BoundaryList, KeepsWhatItFoundInABrokenMessage) {
  // The cut falls before the delimiter that would end the calendar part, so that part is reported
  // as Unfinished and stays out of Parts.
  const BoundaryList list = GetBoundaryList(kNested.substr(0, kNested.find("--b1--")));
  EXPECT_FALSE(list.Complete);
  EXPECT_THAT(TypesOf(list), ElementsAre("text/plain"));
  EXPECT_EQ(list.Unfinished->Section.ContentType, "text/calendar");
  // With no boundary parameter, a line of "--" must not pass for a delimiter.
  EXPECT_FALSE(GetBoundaryList("Content-Type: multipart/mixed\r\n\r\n--\r\n\r\nx").Complete);
  EXPECT_TRUE(GetBoundaryList("Subject: no body").Parts.empty());
}

TEST(BoundaryList, LimitsPartsAndDepth) {
  EXPECT_TRUE(GetBoundaryList(FlatMessage(200)).Complete);
  // 200 parts are still accepted, and one more makes the list incomplete.
  EXPECT_FALSE(GetBoundaryList(FlatMessage(201)).Complete);

  // Each level opens a multipart within the one before. As no level is closed, the result cannot
  // be complete; what counts is that the call returns without using up the stack on 20000 levels.
  std::string deep;
  for (int i = 0; i < 20000; ++i) {
    const std::string boundary = std::to_string(i);
    deep += Concat("Content-Type: multipart/mixed; boundary=", boundary, "\r\n\r\n--", boundary, "\r\n");
  }
  EXPECT_FALSE(GetBoundaryList(deep).Complete);
}

TEST(BoundaryInfo, GivesDecodedAlternativesAndNeverAnAttachment) {
  const BoundaryInfo message{std::string(kNested), LineFeeds::Normalise};
  EXPECT_EQ(message.GetTextContent(), kNestedText);
  // The only HTML part is marked as an attachment, so it must not serve as the body. By default
  // HTML is made from the text instead, with <br> for the line ends.
  EXPECT_EQ(message.GetHTMLContent("UTF-8", MissingAlternative::LeaveEmpty), "");
  EXPECT_THAT(message.GetHTMLContent(), testing::StartsWith("Grüße<br>"));
  // With Keep the bytes are still the sender's, and so Charset has to go on naming the sender's
  // charset.
  EXPECT_EQ(message.Fetch_Text(BodyDecoding::Keep)->Charset, "iso-8859-1");
  // Only the HTML part has a Content-Disposition of attachment. The image lacks one and is not
  // counted under this rule, though GetAttachmentList does include it.
  EXPECT_EQ(message.Fetch_AttachmentsIntoList(AttachmentRule::Marked).size(), 1u);
  EXPECT_EQ(BoundaryInfo("Subject: old\r\n\r\nnot MIME").GetTextContent(), "not MIME");
}

TEST(BoundaryInfo, LeavesWhatItCannotDecode) {
  // One encoding is unknown, and the other is known but does not fit the data.
  for (const std::string encoding : {"x-uuencode", "base64"}) {
    const BoundaryInfo message("Content-Transfer-Encoding: " + encoding + "\r\n\r\nbegin 644 !");
    const auto part = message.Fetch_Text(BodyDecoding::Decode);
    EXPECT_EQ(part->Body, "begin 644 !");
    // The encoding's name stays with the raw body, so a caller can tell that nothing was decoded.
    EXPECT_EQ(part->TransferEncoding, encoding);
  }
}

TEST(MessageParser, FindsSectionsByType) {
  MessageParser parser;
  parser.LoadBuffer(std::string(kNested));
  const auto calendar = parser.GetBodySection("text/calendar", BodyDecoding::Decode);
  EXPECT_EQ(calendar->Body, "BEGIN");
  EXPECT_EQ(calendar->Kind, SectionKind::Calendar);
  EXPECT_FALSE(parser.GetBodySection("text/html", BodyDecoding::Decode));

  // Loading again replaces the earlier message. A request for plain text falls back to HTML, and
  // Kind tells the caller what came back; the request for HTML above had no such fallback.
  parser.LoadBuffer("Content-Type: text/html\r\n\r\n<p>a\r\n-- \r\nJo");
  const auto fallback = parser.GetBodySection("text/plain", BodyDecoding::Keep);
  EXPECT_EQ(fallback->Kind, SectionKind::Html);
  EXPECT_EQ(fallback->Body, "<p>a\r\n-- \r\nJo");
}

TEST(MessageParser, RemovesEveryBlindCopy) {
  MessageParser parser;
  // The first Bcc is folded and the second is spelt in capitals. Both must go, along with the
  // continuation line, since one left over would reveal hidden recipients.
  parser.LoadBuffer("Bcc: a@b.test,\n c@d.test\nTo: e@f.test\nBCC: g@h.test\n\nBcc: body");
  EXPECT_TRUE(parser.RemoveHeader("BCC:"));
  // The buffer came in with bare LFs and goes out with CRLF.
  EXPECT_EQ(parser.GetContent(), "To: e@f.test\r\n\r\nBcc: body");
  EXPECT_FALSE(parser.RemoveHeader("BCC:"));
}

TEST(MessageParser, ServesAStoredMessage) {
  const Sandbox sandbox;
  const std::string path = sandbox.Write("m.MAI", kNested);
  MessageParser parser;
  EXPECT_FALSE(parser.LoadFile(sandbox.Path("missing.MAI")));
  ASSERT_TRUE(parser.LoadFile(path));

  const auto attachments = parser.GetAttachmentList();
  ASSERT_EQ(attachments.size(), 2u);
  // This name comes from the encoded word in Content-Type, the other from the two filename pieces
  // joined and decoded.
  EXPECT_EQ(attachments[0].DisplayName, "ä.png");
  EXPECT_EQ(attachments[0].ContentId, "logo@x");
  EXPECT_EQ(attachments[1].DisplayName, "ä.htm");
  // The index from the list also addresses the part in the file. The expected string needs its
  // length, because its first byte is NUL: "AAEC" decodes to 0, 1, 2.
  EXPECT_EQ(GetAttachment_Ex(path, attachments[0].PartIndex, BodyDecoding::Decode)->Body, std::string("\0\1\2", 3));
  // The message has five leaves, so 6 is past the end.
  EXPECT_FALSE(GetAttachment_Ex(path, 6, BodyDecoding::Keep));

  EXPECT_EQ(MessageParser::GetBodySectionFromFile(path, SectionKind::Html, MissingAlternative::Convert)->Kind,
            SectionKind::Html);
  // LeaveEmpty does not give an empty section here but the plain text, so the caller has to check
  // Kind.
  const auto text = MessageParser::GetBodySectionFromFile(path, SectionKind::Html, MissingAlternative::LeaveEmpty);
  EXPECT_EQ(text->Kind, SectionKind::PlainText);
  EXPECT_EQ(text->Body, kNestedText);

  EXPECT_EQ(ParseMimeMessageProperties(path, "PR_SUBJECT")->Text, "Grüße");
  EXPECT_EQ(ParseMimeMessageProperties(path, "PR_BODY")->Charset, "iso-8859-1");
  EXPECT_EQ(ParseMimeMessageProperties(path, "PR_BNP_vCalendar", {.Decode = false})->Text, "QkVHSU4=");
  // Attachments are skipped by default, so the attached HTML shows up only once that option is
  // turned off.
  EXPECT_FALSE(ParseMimeMessageProperties(path, "PR_BODY_HTML"));
  EXPECT_EQ(ParseMimeMessageProperties(path, "PR_BODY_HTML", {.SkipAttachments = false})->Text, "<p>attached");
}

TEST(MessageDraft, ATextBecomesBothAlternativesUnderTheUsualBoundaries) {
  MessageDraft draft{.HeaderText = "Subject: s\r\nContent-Transfer-Encoding: base64"};
  // Without a body the draft's own transfer encoding is dropped, as the generator chooses the
  // encodings itself.
  EXPECT_EQ(GenerateContent_MIME(draft), "Content-Type: text/plain\r\nSubject: s\r\n\r\n");
  // A text alone also yields an HTML alternative, in which "<" is escaped as "&lt;". In both, "ä"
  // is written as its two UTF-8 bytes, =C3=A4.
  draft.SetText("a<ä");
  EXPECT_EQ(GenerateContent_MIME(draft), NormaliseLineFeeds(R"(Content-Type: multipart/mixed; boundary="_ABC_MIXED"
Subject: s

--_ABC_MIXED
Content-Type: multipart/alternative; boundary="_ABC_ALTERNATE"

--_ABC_ALTERNATE
Content-Type: text/plain; charset="utf-8"
Content-Transfer-Encoding: quoted-printable

a<=C3=A4
--_ABC_ALTERNATE
Content-Type: text/html; charset="utf-8"
Content-Transfer-Encoding: quoted-printable

a&lt;=C3=A4
--_ABC_ALTERNATE--
--_ABC_MIXED--
)"));
}

TEST(MessageDraft, CanCarryOneOfOurOwnMessages) {
  MessageDraft draft;
  draft.SetText("inner");
  const std::string inner = GenerateContent_MIME(draft);
  // The inner message contains the usual boundary lines itself, so the generator has to keep them
  // from ending the outer parts early.
  draft.Attachments.push_back({.Body = inner, .HeaderText = "Content-Type: message/rfc822"});

  // The attachment has no Content-Disposition, and is found because its type is not text.
  const auto found =
      BoundaryInfo(GenerateContent_MIME(draft)).Fetch_AttachmentsIntoList(AttachmentRule::MarkedOrNotText);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Body, inner);
}

}  // namespace
}  // namespace ombrelin
