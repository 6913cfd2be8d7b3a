/*
 * Tests how header text is read, changed and written, from free functions over a buffer, through
 * HeaderCollection, up to functions that rewrite a stored message. The buffer tests pin what
 * counts as a header: a whole name at a line start, above the first blank line. The collection
 * tests pin what Load and Serialise do to charsets, folds and encoded words. The file tests work
 * in a Sandbox directory and inject faults, to show that a failed rewrite leaves the old message
 * in place.
 */
#include <gmock/gmock.h>

#include "formats/mime/header_block.h"
#include "formats/mime/header_collection.h"
#include "formats/mime/header_editing.h"
#include "formats/mime/header_files.h"
#include "formats/mime/header_values.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;

// Content-Type folds with a tab and Subject with a space, and the last line looks like a field but
// stands below the blank line, in the body.
constexpr std::string_view kMessage =
    "Content-Type: text/plain;\r\n\tcharset=utf-8\r\nSubject: one\r\n two\r\nTo: a@b.test\r\n\r\nCc: in the body\r\n";

TEST(HeaderValues, AreReadFromTheHeaderBlockOnly) {
  EXPECT_EQ(GetHeader(kMessage, "content-type", HeaderExtent::ToSemicolon), "text/plain");
  // GetHeader drops the fold together with its blank, whereas GetHeaderValueFromFile turns the
  // same field into "one two".
  EXPECT_EQ(GetHeader(kMessage, "Subject"), "onetwo");
  EXPECT_FALSE(GetHeader(kMessage, "Cc"));
  // "Type" is only the tail of "Content-Type", so a plain substring search would wrongly find it.
  EXPECT_FALSE(GetHeader(kMessage, "Type"));
  // The block ends at the first blank line, here a pair of bare LFs, and not at the CRLF pair
  // further down. Without a blank line there is no block at all.
  EXPECT_EQ(GetMessageHeaders("A: 1\nB: 2\n\nbody\r\n\r\n"), "A: 1\nB: 2");
  EXPECT_FALSE(GetMessageHeaders("A: 1\r\n"));
}

TEST(HeaderValues, RequestHeadersCountOnlyAtALineStart) {
  const std::string_view request =
      "GET /Depth:9 HTTP/1.1\r\nIf-Range: tag\r\nrange: bytes=1-\r\nEmpty:\r\n\r\nAuthorization: Basic eA==";
  EXPECT_EQ(GetHeaderItem(request, "Range:"), "bytes=1-");
  EXPECT_EQ(GetHeaderItem(request, "Empty:"), "");
  // "bytes=1-" has 8 characters. With 7 as the third argument the result is no value, not a
  // shortened one.
  EXPECT_FALSE(GetHeaderItem(request, "Range:", 7));
  // "Depth:" does occur in the request line, but behind a slash, and "Authorization:" stands below
  // the blank line.
  EXPECT_FALSE(GetHeaderItem(request, "Depth:"));
  EXPECT_FALSE(GetHeaderItem(request, "Authorization:"));
}

TEST(HeaderValues, FollowFoldsOrSoftBreaks) {
  const std::string_view text = "X-NOTE:no\r\nNOTE: a=\r\n b\r\nc\r\n";
  const auto folded = RFC822_GetHeaderValueFromBuffer(text, "note:");
  ASSERT_TRUE(folded);
  // The fold after "a=" is removed with its blank and the "=" stays. End is the offset just past
  // the field's line end, so a caller can go on reading from there.
  EXPECT_EQ(folded->Value, "a=b");
  EXPECT_EQ(text.substr(folded->End), "c\r\n");
  // Here "=" at the line end is a quoted-printable soft break: it goes with the line end, while
  // the blank that follows is text.
  EXPECT_EQ(RFC822_GetHeaderValueFromBuffer(text, "NOTE:", {.JoinSoftBreaks = true})->Value, "a b");
  // An empty name means that the buffer starts with the value itself.
  EXPECT_EQ(RFC822_GetHeaderValueFromBuffer("a;b", "", {.Terminator = ";"})->Value, "a");
  EXPECT_FALSE(RFC822_GetHeaderValueFromBuffer(text, "OTE:"));
}

TEST(HeaderParameters, AreFoundByTheirWholeName) {
  const std::string_view value = "attachment; title=\"name=no\"; filename*=utf-8''%C3%A4; NAME = bare rest";
  // The search must pass over "name=" inside the quoted title and the tail of "filename*=". It
  // then accepts other case and blanks around "=", and an unquoted value ends at the next blank.
  EXPECT_EQ(RFC822_GetHeaderTagValueFromBufferAsString(value, "name")->Value, "bare");
  const auto extended = RFC822_GetHeaderTagValueFromBufferAsString(value, "filename");
  // An extended value comes back undecoded, and the Extended flag tells the caller that charset
  // and percent signs are still to be dealt with.
  EXPECT_EQ(extended->Value, "utf-8''%C3%A4");
  EXPECT_TRUE(extended->Extended);
  EXPECT_EQ(GetHeaderParameterFromBuffer("a; charset= \"x y\"; b", "charset="), "x y");
}

TEST(HeaderParameters, PiecesAreJoinedInOrder) {
  const auto parameters =
      ParseHeaderParameters("x; Filename*1=\"b;.txt\"; filename*0=a; stray; title*0*=iso-8859-1'de'%E4; title*1=%20");
  // Piece 1 of the file name comes before piece 0 and holds a quoted semicolon, yet the result is
  // "a" + "b;.txt". In the title only piece 0 is marked as extended, so %E4 is decoded and the %20
  // of piece 1 stays literal. Items without "=" are dropped.
  ASSERT_EQ(parameters.size(), 2u);
  EXPECT_EQ(parameters.at("filename").Value, "ab;.txt");
  EXPECT_EQ(parameters.at("title").Value, "ä%20");
  EXPECT_EQ(parameters.at("title").Language, "de");
}

TEST(HeaderEditing, RemovesAndReplacesWholeFields) {
  EXPECT_EQ(RemoveHeaderFromMessageBuffer("A: 1\n 2\nB: 3\n\nA: 4", "a:"), "B: 3\n\nA: 4");
  EXPECT_FALSE(RemoveHeaderFromMessageBuffer(kMessage, "Cc:"));
  // Without a blank line the text is no message and is left alone, unless HeadersOnly says that it
  // is a bare header block.
  EXPECT_FALSE(RemoveHeaderFromMessageBuffer("A: 1\r\nB: 2", "B:"));
  EXPECT_EQ(RemoveHeaderFromMessageBuffer("A: 1\r\nB: 2", "B:", HeaderScope::HeadersOnly), "A: 1\r\n");
  EXPECT_EQ(SetHeaderInMessageBuffer("A: 1\r\n 2\r\nB: 3\r\n\r\nx", "A:", "9"), "A: 9\r\nB: 3\r\n\r\nx");
  // In a message a new field goes behind the existing ones, but in a bare header block it goes in
  // front.
  EXPECT_EQ(SetHeaderInMessageBuffer("A: 1\r\n\r\nx", "B:", "2"), "A: 1\r\nB: 2\r\n\r\nx");
  EXPECT_EQ(SetHeaderInMessageBuffer("A: 1", "B:", "2", HeaderScope::HeadersOnly), "B: 2\r\nA: 1");
  EXPECT_EQ(SetHeaderInMessageBuffer("A: 1", "B:", "2"), "A: 1");
}

TEST(HeaderEditing, AValueCannotAddAHeader) {
  // Line ends are taken out of the value, so what follows them stays part of B and does not become
  // a field of its own.
  EXPECT_EQ(SetOrAppendHeader("A: 1", "B", "x\r\nBcc: e@vil.test"), "A: 1\r\nB: xBcc: e@vil.test\r\n");
  HeaderCollection headers;
  // The line end is hidden as =0D=0A here, so it has to be removed after the encoded word is
  // decoded.
  headers.Load("A: =?utf-8?Q?x=0D=0AB:_y?=", EncodedWords::Decode);
  headers.SetHeaderValue("C", "x\nD: y");
  EXPECT_EQ(headers.Serialise(), "A: xB: y\r\nC: xD: y");
}

TEST(HeaderCollection, LoadsValuesAsUtf8) {
  HeaderCollection headers;
  headers.Load("Raw: ä\r\nno colon\r\nLatin: \xe4\r\nFolded: a\r\n\tb\r\nContent-Type: a/b; X=\"1\"");
  ASSERT_EQ(headers.Headers().size(), 4u);
  EXPECT_EQ(headers.Find("raw")->Value, "ä");
  // The lone byte E4 is not valid UTF-8, but still arrives as "ä".
  EXPECT_EQ(headers.Find("latin")->Value, "ä");
  EXPECT_EQ(headers.Find("folded")->Value, "a b");
  EXPECT_EQ(headers.Find("content-type")->Parameters.at("x").Value, "1");
  // Replacing the value must also drop the parameters of the old one, or X would linger behind
  // "c/d".
  headers.SetHeaderValue("CONTENT-TYPE", "c/d");
  EXPECT_TRUE(headers.Find("content-type")->Parameters.empty());
}

TEST(HeaderCollection, FoldsAtBlanksAndCutsOnlyPlainWords) {
  const auto serialised = [](std::string_view name, std::string_view value) {
    HeaderCollection headers;
    headers.SetHeaderValue(name, value);
    return headers.Serialise();
  };
  const std::string long_word(100, 'x');
  const std::string word(50, 'y');
  // The word does not fit behind the name, so it starts on a continuation line and is cut there:
  // 76 + 24 = 100 characters.
  EXPECT_EQ(serialised("Subject", long_word),
            Concat("Subject: \r\n ", std::string(76, 'x'), "\r\n ", std::string(24, 'x')));
  // The blank between the words becomes the one that opens the continuation line, so unfolding
  // gives back the same value.
  EXPECT_EQ(serialised("Subject", Concat(word, " ", word)), Concat("Subject: ", word, "\r\n ", word));
  // A cut inside an identifier or a boundary would put a blank into it on unfolding, so these
  // lines stay long.
  EXPECT_EQ(serialised("Message-ID", "<" + long_word + "@a>"), "Message-ID: <" + long_word + "@a>");
  EXPECT_EQ(serialised("Content-Type", "a/b;boundary=" + long_word), "Content-Type: a/b;boundary=" + long_word);
  // Readers drop the blank between two adjacent encoded words, so it travels inside the second one
  // as "_".
  EXPECT_EQ(serialised("Subject", "a ä ö b"), "Subject: a =?UTF-8?Q?=C3=A4?= =?UTF-8?Q?_=C3=B6?= b");
}

TEST(HeaderFiles, ReadOnlyTheHeaderBlock) {
  const Sandbox sandbox;
  // Puts the blank line more than 20000 bytes into the file, out of reach of a reader that looks
  // only at its beginning.
  const std::string filler = "Filler: " + std::string(20000, 'x') + "\r\n";
  const std::string path = sandbox.Write("m.MAI", Concat(filler, kMessage));
  // This result includes the closing blank line, which GetMessageHeaders leaves out.
  EXPECT_EQ(GetHeadersFromFile(path), Concat(filler, kMessage.substr(0, kMessage.find("Cc:"))));
  EXPECT_EQ(GetHeaderValueFromFile(path, "subject"), "one two");
  EXPECT_FALSE(GetHeaderValueFromFile(path, "Subject", 3));
  EXPECT_FALSE(GetHeaderValueFromFile(path, "Cc"));
  EXPECT_FALSE(GetHeadersFromFile(sandbox.Write("open.MAI", "A: 1\r\n")));
}

TEST(HeaderFiles, SetMessageHeaderReplacesTheFileOrLeavesIt) {
  const Sandbox sandbox;
  const std::string path = sandbox.Write("m.MAI", "Subject: old\r\n more\r\n\r\nbody\n");
  EXPECT_TRUE(SetMessageHeader(path, "Subject", "new"));
  // The name may be given with or without its colon.
  EXPECT_TRUE(SetMessageHeader(path, "Keywords:", "k"));
  const std::string expected = "Subject: new\r\nKeywords: k\r\n\r\nbody\n";
  EXPECT_EQ(sandbox.Read(path), expected);

  // Whichever step of the rewrite fails, the call must report it and the earlier content must
  // survive. Each fault lasts for one round of the loop.
  for (const auto operation : {FileOperation::Write, FileOperation::Flush, FileOperation::Rename}) {
    const FileFault fault(operation, "m.MAI");
    EXPECT_FALSE(SetMessageHeader(path, "Subject", "lost"));
    EXPECT_EQ(sandbox.Read(path), expected);
  }

  const std::string missing = sandbox.Path("new.MAI");
  EXPECT_FALSE(SetMessageHeader(missing, "A", "1"));
  EXPECT_THAT(sandbox.Output(OutputChannel::StandardOutput), HasSubstr("for input. Error Code: 2"));
  EXPECT_TRUE(SetMessageHeader(missing, "A", "1", MissingMessageFile::Create));
  EXPECT_EQ(sandbox.Read(missing), "A: 1\r\n");
  // The trailing star would also match temporary files named after a message, so a count of two
  // shows that the failed attempts left none behind.
  EXPECT_EQ(ListNames(sandbox.Path(), "*.MAI*")->size(), 2u);
}

}  // namespace
}  // namespace ombrelin
