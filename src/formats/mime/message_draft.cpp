#include "formats/mime/message_draft.h"

#include <algorithm>

#include "formats/mime/header_editing.h"
#include "foundation/html_text.h"
#include "foundation/item_ids.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

BodySection MakeAlternative(std::string_view content_type, SectionKind kind, std::string_view text) {
  if (text.empty()) return {};
  BodySection part{.Charset = "utf-8", .ContentType = std::string(content_type), .Kind = kind};
  part.SetBinaryData(text);
  return part;
}

bool IsPresent(const BodySection& alternative) { return !alternative.ContentType.empty(); }

std::string BoundaryFor(const std::vector<std::string>& parts, std::string_view usual) {
  const std::string delimiter = Concat("--", usual);
  const bool clashes = std::ranges::any_of(parts, [&](const std::string& part) { return Contains(part, delimiter); });
  return clashes ? Concat("_", GetGUID(), usual) : std::string(usual);
}

// The body of a multipart, without a line end after its closing delimiter.
std::string JoinParts(const std::vector<std::string>& parts, std::string_view boundary, std::string_view line_end) {
  std::string body;
  for (const std::string& part : parts) body += Concat("--", boundary, line_end, part, line_end);
  body += Concat("--", boundary, "--");
  return body;
}

std::string SerialiseAlternatives(const MessageDraft& draft, std::string_view line_end) {
  std::vector<std::string> parts;
  if (IsPresent(draft.Text)) parts.push_back(draft.Text.Serialise(line_end));
  if (IsPresent(draft.Html)) parts.push_back(draft.Html.Serialise(line_end));
  const std::string boundary = BoundaryFor(parts, "_ABC_ALTERNATE");
  return Concat("Content-Type: multipart/alternative; boundary=\"", boundary, "\"", line_end, line_end,
                JoinParts(parts, boundary, line_end));
}

// Header lines and the empty line that ends them.
std::string CloseHeaders(std::string_view header_text, std::string_view line_end) {
  const std::string_view headers = TrimRight(header_text, "\r\n");
  return Concat(headers, headers.empty() ? "" : line_end, line_end);
}

std::string SerialiseAttachment(const BodySection& attachment, std::string_view line_end) {
  // In any other encoding an empty last line would become part of the file.
  const bool is_base64 = EqualsNoCase(attachment.TransferEncoding, "base64");
  return Concat(CloseHeaders(attachment.HeaderText, line_end), attachment.Body, is_base64 ? line_end : "");
}

std::string MessageHeaders(const MessageDraft& draft, std::string_view content_type) {
  const std::string_view line_end = GetLineTerminator(draft.LineEnding);
  const std::string kept = RemoveAllHeaders(CloseHeaders(draft.HeaderText, line_end), "Content-Transfer-Encoding");
  return SetHeaderInMessageBuffer(kept, "Content-Type", content_type, HeaderScope::HeadersOnly);
}

}  // namespace

void MessageDraft::SetText(std::string_view text) {
  Text = MakeAlternative("text/plain", SectionKind::PlainText, text);
}

void MessageDraft::SetHtml(std::string_view html) { Html = MakeAlternative("text/html", SectionKind::Html, html); }

void MessageDraft::Update_TextBoundaryFromHTML() {
  SetText(StringReplaceAll(ConvertHtmlToText(Html.GetBinaryData()), "\r\n", GetLineTerminator(LineEnding)));
}

void MessageDraft::Update_HTMLBoundaryFromText() { SetHtml(ConvertTextToHTML(Text.GetBinaryData())); }

std::string GenerateContent_MIME(MessageDraft draft) {
  const std::string_view line_end = GetLineTerminator(draft.LineEnding);
  if (IsPresent(draft.Text) && !IsPresent(draft.Html)) draft.Update_HTMLBoundaryFromText();

  std::vector<std::string> parts;
  if (IsPresent(draft.Text) || IsPresent(draft.Html)) parts.push_back(SerialiseAlternatives(draft, line_end));
  for (const BodySection& attachment : draft.Attachments) parts.push_back(SerialiseAttachment(attachment, line_end));
  if (parts.empty()) return MessageHeaders(draft, "text/plain");

  const std::string boundary = BoundaryFor(parts, "_ABC_MIXED");
  return Concat(MessageHeaders(draft, Concat("multipart/mixed; boundary=\"", boundary, "\"")),
                JoinParts(parts, boundary, line_end), line_end);
}

}  // namespace ombrelin
