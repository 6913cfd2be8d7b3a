// The pieces of a reply that the server adds, where a client sees only the finished message.
#include "protocols/activesync/commands/reply_composition.h"

#include <gtest/gtest.h>

#include "formats/mime/boundary_info.h"

namespace ombrelin {
namespace {

// The text between the first opening body tag and its closing tag comes back, whatever the case of
// the tags and with any attributes skipped. Where there is nothing between them, or no complete
// pair, the input comes back unchanged instead of an empty string.
TEST(ReplyComposition, QuotesOnlyWhatTheBodyHolds) {
  const struct {
    std::string_view Html;
    std::string_view Body;
  } cases[] = {
      {"<html><body class=\"x\">Hello <b>you</b></body></html>", "Hello <b>you</b>"},
      {"<HTML><BODY>upper</BODY></HTML>", "upper"},
      {"<body>first</body><body>second</body>", "first"},
      {"<body></body>", "<body></body>"},
      {"no markup at all", "no markup at all"},
      {"<body>never closed", "<body>never closed"},
      {"<body", "<body"},
  };
  for (const auto& [html, body] : cases) EXPECT_EQ(getHTMLBODYFromHTMLDocument(html), body) << html;
}

// The fields come out in a fixed order, From, Sent, To, CC, Subject, whatever their order in the
// message, and encoded words are decoded. A field the message lacks leaves no line, so an empty
// message gives an empty string.
TEST(ReplyComposition, TheOriginalHeaderFallsBackForItsDate) {
  const BoundaryInfo dated(
      "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\nFrom: Al <al@example.test>\r\nTo: jo@example.test\r\n"
      "Date: Tue, 5 Mar 2024 14:07:09 +0100\r\n\r\nbody");
  EXPECT_EQ(GetOriginalReplyHeader(dated),
            "From: Al <al@example.test>\r\nSent: Tue, 5 Mar 2024 14:07:09 +0100\r\nTo: jo@example.test\r\n"
            "Subject: Grüße\r\n");

  // With no Date, the text after the semicolon of the folded Received header becomes the Sent
  // line.
  const BoundaryInfo received(
      "Received: from a by b;\r\n Wed, 6 Mar 2024 08:00:00 +0000\r\nCC: c@example.test\r\n\r\nbody");
  EXPECT_EQ(GetOriginalReplyHeader(received), "Sent: Wed, 6 Mar 2024 08:00:00 +0000\r\nCC: c@example.test\r\n");
  EXPECT_EQ(GetOriginalReplyHeader(BoundaryInfo("Sent: yesterday\r\n\r\n")), "Sent: yesterday\r\n");
  EXPECT_EQ(GetOriginalReplyHeader(BoundaryInfo()), "");
}

}  // namespace
}  // namespace ombrelin
