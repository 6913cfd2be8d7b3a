#include "store/index/message_bodies.h"

#include <algorithm>
#include <vector>

#include "formats/mime/boundary_list.h"
#include "formats/mime/header_editing.h"
#include "formats/mime/header_parameters.h"
#include "formats/mime/header_values.h"
#include "formats/mime/message_properties.h"
#include "foundation/base64.h"
#include "foundation/strings.h"
#include "foundation/transfer_encoding.h"

namespace ombrelin {
namespace {

constexpr std::string_view kItemBoundary = "----------677C251E373B0A";
constexpr size_t kLongestLegalBoundary = 70;
constexpr std::string_view kPlainText = "text/plain";
constexpr std::string_view kHtml = "text/html";
constexpr std::string_view kCalendar = "text/calendar";
constexpr std::string_view kTypeHeader = "Content-Type";
constexpr std::string_view kEncodingHeader = "Content-Transfer-Encoding";

// A part on its way into a message.
struct WrittenPart {
  std::string Headers;  // with the line end of the last
  std::string Body;

  std::string Text() const { return Concat(Headers, "\r\n", Body); }
};

std::string_view ContentTypeFor(std::string_view name) {
  if (EqualsNoCase(name, "VCALENDAR")) return kCalendar;
  return EqualsNoCase(name, "BODY_HTML") ? kHtml : kPlainText;
}

std::string_view UnencodedLabel(std::string_view text) { return StringIsValidASCII(text) ? "7bit" : "8bit"; }

// Headers that name this type in UTF-8. Other parameters, such as a calendar's method, stay.
std::string WithUtf8Type(std::string_view headers, std::string_view content_type) {
  const BodySection old = GetBoundaryElements(headers);
  const bool same_type = EqualsNoCase(old.ContentType, content_type);
  if (!old.IsTextualContent() || (same_type && EqualsNoCase(old.Charset, "utf-8"))) return std::string(headers);

  std::string value = Concat(content_type, "; charset=utf-8");
  for (const auto& [name, parameter] : ParseHeaderParameters(GetHeader(headers, kTypeHeader).value_or(""))) {
    if (name != "charset") value += Concat("; ", name, "=\"", RemoveCharacters(parameter.Value, "\""), "\"");
  }
  return SetOrAppendHeader(headers, kTypeHeader, value);
}

WrittenPart UnencodedPart(std::string_view headers, std::string_view content_type, std::string_view text) {
  return {SetOrAppendHeader(WithUtf8Type(headers, content_type), kEncodingHeader, UnencodedLabel(text)),
          std::string(text)};
}

// The part with the given headers, made to hold `value`: a calendar as it is, a body as quoted-printable.
WrittenPart PartHolding(std::string_view headers, std::string_view content_type, std::string_view value) {
  if (content_type == kCalendar) return UnencodedPart(headers, content_type, value);
  return {SetOrAppendHeader(WithUtf8Type(headers, content_type), kEncodingHeader, "quoted-printable"),
          MIMEUtility_Convert_Encoding(value, "", "quoted-printable").value_or("")};
}

// A body that holds a delimiter would end its part early, so it is hidden in base64.
WrittenPart SafeWithin(WrittenPart part, const std::vector<std::string>& boundaries) {
  const auto occurs = [&part](const std::string& boundary) {
    return Contains(part.Body, "--" + boundary.substr(0, kLongestLegalBoundary));
  };
  if (std::ranges::none_of(boundaries, occurs)) return part;
  const std::string data = DecodeTransferEncoding(part.Body, GetBoundaryElements(part.Headers).TransferEncoding);
  return {SetOrAppendHeader(part.Headers, kEncodingHeader, "base64"), ToWrappedBase64(data)};
}

std::string TwoPartBody(WrittenPart first, WrittenPart second) {
  const std::vector<std::string> boundaries = {std::string(kItemBoundary)};
  const std::string_view after_first = first.Body.empty() ? "" : "\r\n";
  return Concat("Content-Type: multipart/mixed;\r\n\tboundary=\"", kItemBoundary, "\"\r\n\r\n",             //
                "--", kItemBoundary, "\r\n", SafeWithin(std::move(first), boundaries).Text(), after_first,  //
                "--", kItemBoundary, "\r\n", SafeWithin(std::move(second), boundaries).Text(), "\r\n",      //
                "--", kItemBoundary, "--\r\n");
}

// Makes a multipart of the old body, which takes its own headers along, and a new part.
std::string WithSecondPart(std::string headers, std::string_view old_body, WrittenPart added) {
  WrittenPart first = UnencodedPart("", kPlainText, old_body);
  for (const std::string_view name : {kTypeHeader, kEncodingHeader, std::string_view("Content-Disposition")}) {
    const auto field = FindHeaderField(headers, name);
    if (!field) continue;
    // An old calendar becomes text: readers take the first calendar part, and that must be the new one.
    const bool superseded =
        name == kTypeHeader && ContainsNoCase(field->Value, kCalendar) && Contains(added.Headers, kCalendar);
    if (!superseded) first.Headers = SetOrAppendHeader(first.Headers, name, UnfoldHeaderValue(field->Value));
    headers = RemoveAllHeaders(headers, name);
  }
  return headers + TwoPartBody(std::move(first), std::move(added));
}

std::string SetInSinglePart(const MessagePieces& message, std::string_view content_type, std::string_view value) {
  std::string headers = NormaliseLineFeeds(message.Headers);
  if (!headers.empty() && !headers.ends_with('\n')) headers += "\r\n";

  const BodySection old = GetBoundaryElements(headers);
  const std::string_view old_type = old.ContentType.empty() ? kPlainText : old.ContentType;
  const bool holds_other_property = !message.Body.empty() && !EqualsNoCase(old_type, content_type) &&
                                    EqualsAnyNoCase(old_type, {kPlainText, kHtml, kCalendar});
  if (content_type == kCalendar || holds_other_property) {
    return WithSecondPart(std::move(headers), message.Body, PartHolding("", content_type, value));
  }
  return PartHolding(headers, content_type, value).Text();
}

// Puts a part in the place of the text from `begin` to `end`, which lie in the message.
std::string Splice(std::string_view message, const char* begin, const char* end, std::string_view part) {
  const std::string_view after = message.substr(end - message.data());
  // The line end before a delimiter belongs to it, but an empty body may have shared its own.
  const bool needs_line_end = after.starts_with("--");
  return Concat(std::string_view(message.data(), begin), part, needs_line_end ? "\r\n" : "", after);
}

std::optional<std::string> SetInMultipart(std::string_view message, std::string_view content_type,
                                          std::string_view value) {
  const BoundaryList list = GetBoundaryList(message, Framing::Record);
  std::vector<std::string> boundaries = {GetBoundaryElements(SplitMessage(message).Headers).Boundary};
  for (const LocatedSection& part : list.Parts) {
    if (part.Section.Kind == SectionKind::Container) boundaries.push_back(part.Section.Boundary);
  }

  const LocatedSection* old = list.FindIf([content_type](const BodySection& section) {
    return ContainsNoCase(section.ContentType, content_type) &&
           (content_type == kCalendar || !section.IsMarkedAsAttachment());
  });
  if (old) {
    boundaries.push_back(old->Section.EnclosingBoundary);
    const WrittenPart part = PartHolding(NormaliseLineFeeds(old->Pieces.Headers), content_type, value);
    return Splice(message, old->Pieces.Headers.data(), old->Pieces.Body.data() + old->Pieces.Body.size(),
                  SafeWithin(part, boundaries).Text());
  }

  if (!list.Complete || list.Parts.size() == kMaxMimeParts) return std::nullopt;
  // The list ends with the outermost closing delimiter and the message itself.
  const char* closing = list.Parts[list.Parts.size() - 2].Pieces.Body.data();
  const WrittenPart part = SafeWithin(PartHolding("", content_type, value), boundaries);
  return Splice(message, closing, closing, Concat("--", boundaries.front(), "\r\n", part.Text()));
}

}  // namespace

std::string MAI_CalendarBody(std::string_view text, std::string_view calendar) {
  return TwoPartBody(UnencodedPart("", kPlainText, text), UnencodedPart("", kCalendar, calendar));
}

bool IsWholeMessageValue(std::string_view name, std::string_view value) {
  // A calendar that merely quotes the boundary is no message.
  return ContentTypeFor(name) == kCalendar && Contains(value, kItemBoundary) &&
         !StartsWithNoCase(TrimLeft(value), "BEGIN:");
}

std::optional<std::string> WithMessageProperty(std::string_view message, std::string_view name,
                                               std::string_view value) {
  if (IsWholeMessageValue(name, value)) return std::string(value);

  const std::string_view content_type = ContentTypeFor(name);
  const std::string text =
      GetLineEndingKind(message) == LineEndingKind::LineFeed ? NormaliseLineFeeds(message) : std::string(message);
  const MessagePieces pieces = SplitMessage(text);
  if (ContainsNoCase(GetBoundaryElements(pieces.Headers).ContentType, "multipart/")) {
    return SetInMultipart(text, content_type, value);
  }
  return SetInSinglePart(pieces, content_type, value);
}

std::optional<std::string> MessageProperty(std::string_view message, std::string_view property) {
  if (!EqualsAnyNoCase(property, {"PR_BNP_vCalendar", "PR_SUBJECT", "PR_BODY", "PR_BODY_HTML"})) return std::nullopt;
  auto found = GetMimeMessageProperty(
      message, property,
      {.SkipAttachments = !EqualsNoCase(property, "PR_BNP_vCalendar"), .PartOnly = !EqualsNoCase(property, "PR_BODY")});
  if (!found) return std::nullopt;
  return std::move(found->Text);
}

}  // namespace ombrelin
