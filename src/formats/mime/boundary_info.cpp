#include "formats/mime/boundary_info.h"

#include "foundation/files.h"
#include "foundation/html_text.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr std::string_view kPlainText = "text/plain";
constexpr std::string_view kHtml = "text/html";

std::optional<BodySection> WithKind(std::optional<BodySection> part, SectionKind kind) {
  if (part) part->Kind = kind;
  return part;
}

}  // namespace

BoundaryInfo::BoundaryInfo(std::string content, LineFeeds line_feeds) {
  if (line_feeds == LineFeeds::Normalise && GetLineEndingKind(content) == LineEndingKind::LineFeed) {
    content = NormaliseLineFeeds(content);
  }
  content_ = std::make_shared<const std::string>(std::move(content));
}

std::optional<BoundaryInfo> BoundaryInfo::Load(std::string_view path, LineFeeds line_feeds) {
  auto content = GetFileContents(path);
  if (!content) return std::nullopt;
  return BoundaryInfo(std::move(*content), line_feeds);
}

std::string_view BoundaryInfo::Fetch_Header() const { return GetMessageHeaders(Content()).value_or(""); }

HeaderCollection BoundaryInfo::Fetch_HeadersCollection(EncodedWords words) const {
  HeaderCollection headers;
  headers.Load(Fetch_Header(), words);
  return headers;
}

const BoundaryList& BoundaryInfo::Fetch_BoundaryList() const {
  if (!parts_) parts_ = GetBoundaryList(Content());
  return *parts_;
}

std::optional<BodySection> BoundaryInfo::FindBoundarySectionByContentType(std::string_view content_type,
                                                                          BodyDecoding decoding,
                                                                          std::string_view charset) const {
  const LocatedSection* part = Fetch_BoundaryList().FindIf([content_type](const BodySection& section) {
    return EqualsNoCase(section.ContentType, content_type) && !section.IsMarkedAsAttachment();
  });
  if (!part) return std::nullopt;
  return ExtractContent(*part, decoding, charset);
}

std::optional<BodySection> BoundaryInfo::FindBoundarySectionByIndex(int index, BodyDecoding decoding,
                                                                    std::string_view charset) const {
  for (const LocatedSection& part : Fetch_BoundaryList().Parts) {
    if (part.Section.PartIndex == index) return ExtractContent(part, decoding, charset);
  }
  return std::nullopt;
}

std::optional<BodySection> BoundaryInfo::Fetch_Text(BodyDecoding decoding) const {
  return WithKind(FindBoundarySectionByContentType(kPlainText, decoding, "UTF-8"), SectionKind::PlainText);
}

std::optional<BodySection> BoundaryInfo::Fetch_HTML(BodyDecoding decoding) const {
  return WithKind(FindBoundarySectionByContentType(kHtml, decoding, "UTF-8"), SectionKind::Html);
}

std::string BoundaryInfo::GetTextContent(std::string_view charset, MissingAlternative missing) const {
  if (auto text = FindBoundarySectionByContentType(kPlainText, BodyDecoding::Decode, charset)) {
    return std::move(text->Body);
  }
  if (missing == MissingAlternative::LeaveEmpty) return "";
  return ConvertHtmlToText(GetHTMLContent(charset, MissingAlternative::LeaveEmpty));
}

std::string BoundaryInfo::GetHTMLContent(std::string_view charset, MissingAlternative missing) const {
  if (auto html = FindBoundarySectionByContentType(kHtml, BodyDecoding::Decode, charset)) return std::move(html->Body);
  if (missing == MissingAlternative::LeaveEmpty) return "";
  return ConvertTextToHTML(GetTextContent(charset, MissingAlternative::LeaveEmpty));
}

std::vector<BodySection> BoundaryInfo::Fetch_AttachmentsIntoList(AttachmentRule rule) const {
  std::vector<BodySection> attachments;
  for (const LocatedSection& part : Fetch_BoundaryList().Parts) {
    if (part.Section.IsMarkedAsAttachment() ||
        (rule == AttachmentRule::MarkedOrNotText && !part.Section.IsTextualContent())) {
      attachments.push_back(ExtractContent(part, BodyDecoding::Keep));
    }
  }
  return attachments;
}

}  // namespace ombrelin
