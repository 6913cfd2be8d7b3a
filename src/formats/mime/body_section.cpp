#include "formats/mime/body_section.h"

#include "formats/mime/header_block.h"
#include "formats/mime/header_parameters.h"
#include "formats/mime/header_values.h"
#include "foundation/encoded_words.h"
#include "foundation/strings.h"
#include "foundation/transfer_encoding.h"
#include "foundation/url_coding.h"

namespace ombrelin {
namespace {

std::string ParameterOf(std::string_view header_value, std::string_view name) {
  auto parameter = RFC822_GetHeaderTagValueFromBufferAsString(header_value, name);
  return parameter ? std::move(parameter->Value) : "";
}

// A name written as RFC 2231 has it: extended, or in numbered pieces.
std::string JoinedName(std::string_view header_value, const std::string& name) {
  const auto parameters = ParseHeaderParameters(header_value);
  const auto found = parameters.find(name);
  if (found == parameters.end()) return "";
  const HeaderParameter& joined = found->second;
  if (joined.Extended) return joined.Value;
  // Some mailers escape the pieces without saying so; others spread encoded words over them.
  return Contains(joined.Value, "%") ? DecodeURLHexChars(joined.Value) : RemoveQPMarkup(joined.Value);
}

std::optional<std::string> SingleName(std::string_view header_value, const std::string& name) {
  const auto parameter = RFC822_GetHeaderTagValueFromBufferAsString(header_value, name);
  if (!parameter) return std::nullopt;
  return parameter->Extended ? JoinedName(header_value, name) : parameter->Value;
}

void GetDisplayNameFromField(BodySection& part, std::string_view header_value) {
  if (!ContainsNoCase(header_value, "name")) return;
  if (const auto filename = SingleName(header_value, "filename")) {
    part.Filename = *filename;
    if (part.DisplayName.empty()) part.DisplayName = *filename;
  } else if (const auto name = SingleName(header_value, "name")) {
    part.Name = *name;
    if (part.DisplayName.empty()) part.DisplayName = name->starts_with("=?") ? RemoveQPMarkup(*name) : *name;
  }
  for (const char* name : {"filename", "name"}) {
    if (part.DisplayName.empty()) part.Name = part.DisplayName = JoinedName(header_value, name);
  }
}

}  // namespace

std::string_view BodySection::GetTransferEncoding() const {
  return TransferEncoding.empty() ? std::string_view("7Bit") : TransferEncoding;
}

bool BodySection::IsTextualContent() const { return IsTextualContentType(ContentType); }

bool BodySection::IsMarkedAsAttachment() const { return ContainsNoCase(Disposition, "attachment"); }

std::string BodySection::GetBinaryData() const { return DecodeTransferEncoding(Body, TransferEncoding); }

bool BodySection::SetBinaryData(std::string_view data, std::string_view encoding) {
  auto encoded = MIMEUtility_Convert_Encoding(data, "", encoding);
  if (!encoded) return false;
  Body = std::move(*encoded);
  TransferEncoding = encoding;
  Size = Body.size();
  return true;
}

std::string BodySection::Serialise(std::string_view line_delimiter) const {
  return Concat("Content-Type: ", ContentType, "; charset=\"utf-8\"", line_delimiter,
                "Content-Transfer-Encoding: ", GetTransferEncoding(), line_delimiter, line_delimiter, Body);
}

BodySection GetBoundaryElements(std::string_view header_text) {
  BodySection part;
  part.HeaderText = WithoutLineEnd(header_text);
  if (const auto type = GetHeader(header_text, "Content-Type")) {
    part.ContentType = Trim(TerminateAtChar(*type, ';'), kBlanks);
    part.Boundary = ParameterOf(*type, "boundary");
    part.Charset = ParameterOf(*type, "charset");
    GetDisplayNameFromField(part, *type);
  }
  if (const auto disposition = GetHeader(header_text, "Content-Disposition")) {
    part.Disposition = TerminateAtChar(*disposition, ';');
    GetDisplayNameFromField(part, *disposition);
  }
  if (const auto encoding = GetHeader(header_text, "Content-Transfer-Encoding", HeaderExtent::ToSemicolon)) {
    part.TransferEncoding = Trim(*encoding);
  }
  if (const auto id = GetHeader(header_text, "Content-ID", HeaderExtent::ToSemicolon)) {
    part.ContentId = RemoveCharacters(*id, ">");
    stringReplace(part.ContentId, "<", "", {.MaxCount = 1});
  }
  return part;
}

}  // namespace ombrelin
