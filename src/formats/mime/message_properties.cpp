#include "formats/mime/message_properties.h"

#include "formats/mime/boundary_list.h"
#include "formats/mime/header_files.h"
#include "foundation/encoded_words.h"
#include "foundation/files.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr std::string_view kSubjectProperty = "PR_SUBJECT";
constexpr size_t kMaxSubjectBytes = 32767;

MimePropertyText SubjectProperty(std::string_view subject, const MimePropertyOptions& options) {
  subject = CutUtf8(subject, kMaxSubjectBytes);
  return {options.Decode ? DecodeEncodedWords(subject) : std::string(subject), ""};
}

std::string_view ContentTypeOfProperty(std::string_view property) {
  if (EqualsNoCase(property, "PR_BODY")) return "text/plain";
  if (EqualsNoCase(property, "PR_BODY_HTML")) return "text/html";
  return "text/calendar";
}

}  // namespace

std::optional<MimePropertyText> ParseMimeMessageProperties(std::string_view path, std::string_view property,
                                                           const MimePropertyOptions& options) {
  if (!EqualsNoCase(property, kSubjectProperty)) {
    return GetMimeMessageProperty(GetFileContents(path).value_or(""), property, options);
  }
  const auto subject = GetHeaderValueFromFile(path, "Subject");
  if (!subject) return std::nullopt;
  return SubjectProperty(*subject, options);
}

std::optional<MimePropertyText> GetMimeMessageProperty(std::string_view message, std::string_view property,
                                                       const MimePropertyOptions& options) {
  if (EqualsNoCase(property, kSubjectProperty)) {
    const auto subject = FindHeaderField(message, "Subject");
    if (!subject) return std::nullopt;
    return SubjectProperty(stringVectorJoin(SplitHeaderValue(subject->Value), ""), options);
  }

  const BoundaryList parts = GetBoundaryList(message);
  const LocatedSection* part = parts.FindIf([&](const BodySection& section) {
    if (section.EnclosingBoundary.empty() && !options.PartOnly) return true;
    if (options.SkipAttachments && section.IsMarkedAsAttachment()) return false;
    return ContainsNoCase(section.ContentType, ContentTypeOfProperty(property));
  });
  if (!part) return std::nullopt;
  return MimePropertyText{
      options.Decode ? ExtractContent(*part, BodyDecoding::Decode, "UTF-8").Body : std::string(part->Pieces.Body),
      part->Section.Charset};
}

}  // namespace ombrelin
