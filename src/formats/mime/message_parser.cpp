#include "formats/mime/message_parser.h"

#include "formats/mime/header_editing.h"
#include "foundation/html_text.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

SectionKind KindOfContentType(std::string_view content_type) {
  if (EqualsNoCase(content_type, "text/html")) return SectionKind::Html;
  if (EqualsNoCase(content_type, "text/calendar")) return SectionKind::Calendar;
  return SectionKind::PlainText;
}

std::optional<BodySection> FetchNonEmpty(const BoundaryInfo& message, SectionKind kind) {
  auto part =
      kind == SectionKind::Html ? message.Fetch_HTML(BodyDecoding::Decode) : message.Fetch_Text(BodyDecoding::Decode);
  if (part && part->Body.empty()) part.reset();
  return part;
}

}  // namespace

bool MessageParser::LoadFile(std::string_view path) {
  message_ = BoundaryInfo::Load(path, LineFeeds::Keep).value_or(BoundaryInfo());
  return !GetContent().empty();
}

void MessageParser::LoadBuffer(std::string text, LineFeeds line_feeds) {
  message_ = BoundaryInfo(std::move(text), line_feeds);
}

bool MessageParser::RemoveHeader(std::string_view name) {
  if (!FindHeaderField(GetContent(), name)) return false;
  message_ = BoundaryInfo(RemoveAllHeaders(GetContent(), name));
  return true;
}

std::optional<BodySection> MessageParser::GetBodySection(std::string_view content_type, BodyDecoding decoding) const {
  const LocatedSection* part = message_.Fetch_BoundaryList().FindIf(
      [content_type](const BodySection& section) { return StartsWithNoCase(section.ContentType, content_type); });
  if (!part || IsAttachmentPart(part->Pieces.Headers)) {
    return EqualsNoCase(content_type, "text/plain") ? GetBodySection("text/html", decoding) : std::nullopt;
  }
  BodySection body = ExtractContent(*part, decoding);
  body.Kind = KindOfContentType(content_type);
  return body;
}

std::optional<BodySection> MessageParser::GetDisplayBody(SectionKind wanted, MissingAlternative missing) const {
  if (auto body = FetchNonEmpty(message_, wanted)) return body;

  const bool wants_html = wanted == SectionKind::Html;
  auto other = FetchNonEmpty(message_, wants_html ? SectionKind::PlainText : SectionKind::Html);
  if (!other || missing == MissingAlternative::LeaveEmpty) return other;
  other->Body = wants_html ? ConvertTextToHTML(other->Body) : ConvertHtmlToText(other->Body);
  other->Kind = wants_html ? SectionKind::Html : SectionKind::PlainText;
  if (other->Body.empty()) other.reset();
  return other;
}

std::optional<BodySection> MessageParser::GetBodySectionFromFile(std::string_view path, SectionKind wanted,
                                                                 MissingAlternative missing) {
  MessageParser parser;
  parser.message_ = BoundaryInfo::Load(path).value_or(BoundaryInfo());
  return parser.GetDisplayBody(wanted, missing);
}

std::vector<BodySection> MessageParser::GetAttachmentList() const {
  // Sizes must be those of what `GetAttachment_Ex` gives, which has CR LF.
  const BoundaryInfo normalised =
      message_.LineEnding() == LineEndingKind::CrLf ? message_ : BoundaryInfo(GetContent(), LineFeeds::Normalise);
  return normalised.Fetch_AttachmentsIntoList(AttachmentRule::MarkedOrNotText);
}

std::optional<BodySection> GetAttachment_Ex(std::string_view path, int part_index, BodyDecoding decoding) {
  const auto message = BoundaryInfo::Load(path);
  if (!message) return std::nullopt;
  return message->FindBoundarySectionByIndex(part_index, decoding, "UTF-8");
}

}  // namespace ombrelin
