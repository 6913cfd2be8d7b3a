// Exchanges messages with an independent implementation of MIME.
#include <cstdlib>

#include <gtest/gtest.h>

#include "formats/mime/message_draft.h"
#include "formats/mime/message_parser.h"
#include "foundation/base64.h"
#include "foundation/strings.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

// Succeeds only if the script exits with 0. The directory is quoted for the shell and must hold no
// single quote itself. The arguments are left bare so that "utf-8 8bit" arrives as two words. The
// script's path is relative, so the test has to run from the directory that contains "tests".
bool RunPeer(std::string_view action, std::string_view directory, std::string_view arguments = "") {
  const std::string command =
      Concat("/usr/bin/python3 tests/formats/mime/email_peer.py ", action, " '", directory, "' ", arguments);
  return std::system(command.c_str()) == 0;
}

std::string Repeated(std::string_view text, int count) {
  return stringVectorJoin(std::vector<std::string_view>(count, text), " ");
}

// 7 and 256 have no common factor, so any 256 bytes in a row hold all byte values, NUL and line
// ends included. The cast keeps the low eight bits.
std::string BinaryData() {
  std::string data;
  for (int i = 0; i < 5000; ++i) data += static_cast<char>(i * 7);
  return data;
}

TEST(PythonEmail, WeReadWhatItWrites) {
  struct Sample {
    std::string_view CharsetAndEncoding;
    std::string_view Words;
  };
  // The words of a row can be written in its charset. Only the first row names its type, which is
  // enough for the compiler to deduce the list's element type.
  for (const auto& [arguments, words] : {Sample{"utf-8 8bit", "Grüße 😀"},
                                         {"iso-8859-1 quoted-printable", "Grüße, Zoë"},
                                         {"iso-8859-2 8bit", "Łódź"},
                                         {"windows-1251 base64", "Привет мир"},
                                         {"koi8-r quoted-printable", "Привет"},
                                         {"shift_jis base64", "日本語 の"},
                                         {"iso-2022-jp 7bit", "日本語 の"},
                                         {"gb2312 base64", "你好"},
                                         {"big5 base64", "台北"},
                                         {"euc-kr base64", "안녕"}}) {
    SCOPED_TRACE(arguments);
    const Sandbox sandbox;
    // Twenty repeats make the subject too long for one line, so it arrives folded.
    const std::string line = Repeated(words, 20);
    // Includes a signature line with its trailing blank and an "=" that quoted-printable has to
    // escape.
    const std::string text = line + "\r\n-- \r\na=b\r\n";
    // A plain ASCII name with a blank, a short one in the charset under test, and a long one.
    const std::string names[] = {"plain name.bin", Concat(words, ".bin"), line + ".bin"};
    sandbox.Write("subject", line);
    sandbox.Write("text", text);
    sandbox.Write("html", "<p>" + text);
    for (int i = 0; i < 3; ++i) {
      sandbox.Write("name" + std::to_string(i), names[i]);
      // The lengths 5000, 4999 and 4998 leave remainders of 2, 1 and 0 when divided by 3, which
      // covers the three endings that base64 can have.
      sandbox.Write("data" + std::to_string(i), BinaryData().substr(i));
    }
    // The peer builds "message" from the files written above, so they must all exist before it
    // runs.
    ASSERT_TRUE(RunPeer("write", sandbox.Path(), arguments));

    MessageParser parser;
    ASSERT_TRUE(parser.LoadFile(sandbox.Path("message")));
    EXPECT_EQ(parser.Message().Fetch_HeadersCollection(EncodedWords::Decode).Find("Subject")->Value, line);
    EXPECT_EQ(parser.Message().GetTextContent(), text);
    EXPECT_EQ(parser.Message().GetHTMLContent(), "<p>" + text);
    const auto attachments = parser.GetAttachmentList();
    ASSERT_EQ(attachments.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(attachments[i].DisplayName, names[i]);
      EXPECT_EQ(attachments[i].GetBinaryData(), BinaryData().substr(i));
    }
  }
}

TEST(PythonEmail, ItReadsWhatWeWrite) {
  // The long run of accented letters has no blank to fold at, so it has to be split without
  // tearing a character's bytes apart.
  const std::string subject = Repeated("Grüße 日本語 and Ünïcödéünïcödéünïcödéünïcödé", 4);
  // Has a blank before a line end, a line equal to one of our usual boundaries, and no line end at
  // the close. All of it must come back unchanged.
  const std::string text = Repeated("Zoë = 😀?", 40) + " \r\n--_ABC_ALTERNATE\r\n-- \r\nend";
  // This attachment goes out as 8bit and holds the outer boundary's line, so the usual boundary
  // would end the part too soon.
  const std::string notes = "8-bit ä\r\n--_ABC_MIXED\r\nno line end";
  HeaderCollection headers;
  headers.SetHeaderValue("Subject", subject);

  MessageDraft draft{.HeaderText = headers.Serialise()};
  draft.SetText(text);
  draft.SetHtml("<p>" + text);
  // Body has to be in the encoding that the header text declares, which is why the binary data is
  // turned into base64 here.
  draft.Attachments = {
      {.TransferEncoding = "base64",
       .Body = ToWrappedBase64(BinaryData()),
       .HeaderText = "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
                     "Content-Disposition: attachment; filename=data.bin"},
      {.Body = notes,
       .HeaderText = "Content-Transfer-Encoding: 8bit\r\nContent-Disposition: attachment; filename=notes.txt"},
  };

  const Sandbox sandbox;
  sandbox.Write("message", GenerateContent_MIME(draft));
  // The peer takes the message apart into files of the same directory, which the checks below
  // read.
  ASSERT_TRUE(RunPeer("read", sandbox.Path()));
  EXPECT_EQ(sandbox.Read("subject"), subject);
  EXPECT_EQ(sandbox.Read("text"), text);
  EXPECT_EQ(sandbox.Read("html"), "<p>" + text);
  EXPECT_EQ(sandbox.Read("name0"), "data.bin");
  EXPECT_EQ(sandbox.Read("data0"), BinaryData());
  EXPECT_EQ(sandbox.Read("data1"), notes);
}

}  // namespace
}  // namespace ombrelin
