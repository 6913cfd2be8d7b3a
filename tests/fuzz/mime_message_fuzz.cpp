// Everything that reads a whole message takes any bytes, and any bytes survive as a body or an attachment.
#include <cstdint>
#include <cstdlib>

#include "formats/mime/message_draft.h"
#include "formats/mime/message_parser.h"
#include "store/index/message_bodies.h"
#include "store/index/message_summary.h"

using namespace ombrelin;

namespace {

void Read(const std::string& text) {
  MessageParser parser;
  parser.LoadBuffer(text, LineFeeds::Keep);
  parser.GetBodySection("text/plain", BodyDecoding::Decode);
  parser.GetDisplayBody(SectionKind::PlainText, MissingAlternative::Convert);
  for (const BodySection& attachment : parser.GetAttachmentList()) attachment.GetBinaryData();
  SummariseMessage(text);
  SummariseMessageByLines(text, {.UidBranding = true});
  for (const char* name : {"BODY", "VCALENDAR"}) WithMessageProperty(text, name, "value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Starting points that a search from nothing would take long to find.
  Read(text);
  Read("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type:" + text);
  Read("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/mixed; boundary=c\n\n--c\n" + text +
       "\n--c--\n--b--");

  MessageDraft draft{.Attachments = {{.Body = text, .HeaderText = "Content-Disposition: attachment"}}};
  draft.SetText(text);
  const BoundaryInfo generated(GenerateContent_MIME(draft));
  if (generated.GetTextContent() != text) std::abort();
  if (generated.Fetch_AttachmentsIntoList(AttachmentRule::Marked).at(0).Body != text) std::abort();
  return 0;
}
