/*
 * Builds the full message for a reply or forward out of what the device sent and the original in
 * the store. AS_Cmd_CreateReplyMessage finds the original's file and GenerateReplyFromFile fills a
 * MessageDraft: headers and line ending from the device, a quoted body from QuoteOriginal, then
 * the attachments. Settings decide whether HTML or text leads, whether the original's headers are
 * quoted and whether it is also attached. The finished draft is turned into MIME text at the end.
 */
#include "protocols/activesync/commands/reply_composition.h"

#include <vector>

#include "formats/mime/boundary_info.h"
#include "formats/mime/header_editing.h"
#include "formats/mime/header_values.h"
#include "formats/mime/message_draft.h"
#include "foundation/encoded_words.h"
#include "foundation/item_ids.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"
#include "http/configuration.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/commands/folder_items.h"
#include "protocols/activesync/folder_mapper.h"
#include "protocols/activesync/request.h"

namespace ombrelin {
namespace {

constexpr std::string_view kHtmlSeparator = "-----Original Message-----<br><br>\r\n";
constexpr std::string_view kTextSeparator = "-----Original Message-----\r\n";

std::string HeaderOf(std::string_view header_text, std::string_view name) {
  return GetHeader(header_text, name).value_or("");
}

// The text after the first ";" of the first "Received" header: when the message was taken in.
std::string ReceivedDate(std::string_view header_text) {
  const std::string received = HeaderOf(header_text, "Received");
  const std::size_t semicolon = received.find(';');
  // Without a ";" the date is empty, and the quoted headers then have no "Sent" line from this
  // source.
  return semicolon == npos ? std::string() : std::string(Trim(std::string_view(received).substr(semicolon + 1)));
}

BodySection OriginalAsAttachment(const BoundaryInfo& original) {
  BodySection attachment;
  attachment.HeaderText =
      "Content-Disposition: attachment; filename=\"Original.htm\"\r\n"
      "Content-Type: text/html; charset=utf-8\r\n"
      "Content-Transfer-Encoding: quoted-printable";
  // The prefix is the UTF-8 byte order mark, already in quoted-printable form. It is added after
  // the encoding, which would otherwise turn each "=" into "=3D".
  attachment.Body = Concat("=EF=BB=BF", Encode_QuotedPrintable(original.GetHTMLContent(), {.LineLength = 76}));
  attachment.TransferEncoding = "quoted-printable";
  attachment.ContentType = "text/html";
  attachment.Filename = "Original.htm";
  return attachment;
}

// One form of the body is composed and the other derived from it, so the two say the same. Mode 1
// starts from HTML and does not quote the original's headers; any other value starts from text.
void QuoteOriginal(AS_HTTPRequest& request, const BoundaryInfo& device, const BoundaryInfo& original,
                   MessageDraft& draft) {
  const int mode = GetTextualContentInclusionMode();
  request.Debug.WriteDebugParam_Value("TextualContentInclusionMode", mode);
  if (mode == 1) {
    draft.SetHtml(
        Concat(device.GetHTMLContent(), kHtmlSeparator, getHTMLBODYFromHTMLDocument(original.GetHTMLContent())));
    draft.Update_TextBoundaryFromHTML();
    return;
  }
  std::string text = device.GetTextContent();
  // The separator belongs to the header block: with the setting off, the original's text follows
  // the device's text directly.
  if (GetGenerateOriginalReplyHeaders()) {
    text += Concat(kTextSeparator, GetOriginalReplyHeader(original), "\r\n\r\n");
  }
  draft.SetText(text + original.GetTextContent());
  draft.Update_HTMLBoundaryFromText();
}

}  // namespace

// Returns a view into html, which must outlive it. The whole input comes back when the opening
// tag, its ">" or the closing tag is missing, or when nothing stands between them.
std::string_view getHTMLBODYFromHTMLDocument(std::string_view html) {
  const std::size_t tag = stristr(html, "<BODY");
  // Looks for the end of the tag, so that attributes of the BODY tag are skipped.
  const std::size_t start = tag == npos ? npos : html.find('>', tag);
  if (start == npos) return html;
  const std::size_t end = stristr(html, "</BODY>", start + 1);
  // With the ">" at 10 and the closing tag at 15 this takes the four characters 11 to 14.
  const std::string_view body = html.substr(start + 1, end == npos ? npos : end - start - 1);
  return end == npos || body.empty() ? html : body;
}

std::string AppendOriginalHeaderField(std::string_view label, std::string_view value) {
  // Line breaks are stripped last, so that any which appear when the markup is removed go too and
  // the field stays on one line.
  const std::string plain = StripLineBreaks(RemoveQPMarkup(value));
  // An empty value gives no line at all rather than a bare label.
  return plain.empty() ? std::string() : Concat(label, plain, "\r\n");
}

// The date is taken from "Date", then "Sent", then the "Received" header, whichever first has a
// value.
std::string GetOriginalReplyHeader(const BoundaryInfo& original) {
  const std::string_view header = original.Fetch_Header();
  std::string sent = HeaderOf(header, "Date");
  if (sent.empty()) sent = HeaderOf(header, "Sent");
  if (sent.empty()) sent = ReceivedDate(header);
  return Concat(AppendOriginalHeaderField("From: ", HeaderOf(header, "From")),
                AppendOriginalHeaderField("Sent: ", sent), AppendOriginalHeaderField("To: ", HeaderOf(header, "To")),
                AppendOriginalHeaderField("CC: ", HeaderOf(header, "CC")),
                AppendOriginalHeaderField("Subject: ", HeaderOf(header, "Subject")));
}

std::string GenerateReplyFromFile(AS_HTTPRequest& request, std::string_view original_path,
                                  std::string_view device_message, ReplyKind kind) {
  HTTP_Debug& dump = request.Debug;
  const BoundaryInfo device{std::string(device_message)};
  MessageDraft draft;
  draft.HeaderText = device.Fetch_Header();
  std::vector<BodySection> attachments = device.Fetch_AttachmentsIntoList(AttachmentRule::MarkedOrNotText);
  // An id set here survives submission, since AS_Proc_SendMessage adds one only when the header is
  // missing.
  if (EnsureMessageId() && !GetHeader(draft.HeaderText, "Message-ID")) {
    draft.HeaderText =
        SetHeaderInMessageBuffer(draft.HeaderText, "Message-ID", Concat("<", GetGUID(), "@", GetLocalDomainName(), ">"),
                                 HeaderScope::HeadersOnly);
  }

  // An original that cannot be loaded becomes an empty one, so the device's own text is still
  // sent, with nothing quoted from the original.
  const BoundaryInfo original = BoundaryInfo::Load(original_path, LineFeeds::Normalise).value_or(BoundaryInfo());
  if (original.Content().empty()) {
    dump.WriteDebugText("Contents Not Found");
  } else {
    dump.WriteDebugParam_Value("OriginalMessageContentLength", static_cast<std::int64_t>(original.Content().size()));
  }
  QuoteOriginal(request, device, original, draft);

  if (GetIncludeOriginalAsHTMLAttachment()) {
    dump.WriteDebugParam_Value("IncludeOriginalAsHTMLAttachment", 1);
    attachments.push_back(OriginalAsAttachment(original));
  }
  // A reply leaves the original's attachments out. In a forward they come last, after the device's
  // own and "Original.htm".
  if (kind == ReplyKind::Forward) {
    dump.WriteDebugParam_Value("Forward", 1);
    std::vector<BodySection> forwarded = original.Fetch_AttachmentsIntoList(AttachmentRule::MarkedOrNotText);
    dump.WriteDebugParam_Value("AttachmentCount", static_cast<std::int64_t>(forwarded.size()));
    std::move(forwarded.begin(), forwarded.end(), std::back_inserter(attachments));
  }
  draft.Attachments = std::move(attachments);
  draft.LineEnding = device.LineEnding();
  // The device's "Content-Type" describes the body it sent, not the one composed here, so it must
  // go before the MIME text is generated.
  draft.HeaderText = RemoveAllHeaders(draft.HeaderText, "Content-Type");
  return GenerateContent_MIME(std::move(draft));
}

// Nothing when the folder or the item cannot be found. That differs from a path whose file does
// not load, which still gives a message.
std::optional<std::string> AS_Cmd_CreateReplyMessage(AS_HTTPRequest& request, std::string_view collection_id,
                                                     std::string_view item_id, std::string_view device_message,
                                                     ReplyKind kind, const FolderMapper& mapper) {
  request.Debug.WriteDebugParam_Value("ReplaceMime", 0);
  const std::optional<SyncFolder> folder = mapper.GetFolderIdFromRequest(collection_id);
  const std::optional<std::string> path = folder ? GetFolderItemPath(*folder, item_id) : std::nullopt;
  if (!path) return std::nullopt;
  request.Debug.WriteDebugParam_String("Original Message File", *path);
  return GenerateReplyFromFile(request, *path, device_message, kind);
}

}  // namespace ombrelin
