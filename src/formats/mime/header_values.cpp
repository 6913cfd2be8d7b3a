#include "formats/mime/header_values.h"

#include "formats/mime/header_block.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

// What follows the marker on the first line that starts with it.
std::optional<std::string_view> AfterLineStart(std::string_view text, std::string_view marker) {
  while (!StartsWithNoCase(text, marker)) {
    if (TakeLine(text).empty()) return std::nullopt;
  }
  return text.substr(marker.size());
}

// Removes the text up to and including the terminator, and gives it without.
std::string_view TakePiece(std::string_view& text, std::string_view terminator) {
  if (terminator.empty() || terminator == "\n") return WithoutLineEnd(TakeLine(text));
  const auto [piece, rest] = SplitOnce(text, terminator).value_or(std::pair(text, std::string_view()));
  text = rest;
  return piece;
}

}  // namespace

std::optional<std::string> GetHeader(std::string_view text, std::string_view name, HeaderExtent extent) {
  const auto field = FindHeaderField(text, name);
  if (!field) return std::nullopt;
  std::string value;
  for (const std::string_view line : SplitHeaderValue(field->Value)) {
    if (extent == HeaderExtent::ToSemicolon) return std::string(TerminateAtChar(line, ';'));
    value += SkipHeaderWhiteSpace(line);
  }
  return value;
}

std::optional<std::string_view> GetHeaderItem(std::string_view request, std::string_view name, size_t max_length) {
  const auto field = FindHeaderField(TrimLeft(request, "\r\n"), name);
  if (!field) return std::nullopt;
  std::string_view value = WithoutLineEnd(FirstLine(field->Value));
  if (value.starts_with(' ')) value.remove_prefix(1);
  if (value.size() > max_length) return std::nullopt;
  return value;
}

std::optional<std::string_view> GetHeaderLineValue(std::string_view line) {
  return FindAfterSubString(line, ":", kBlanks);
}

std::optional<HeaderValueMatch> RFC822_GetHeaderValueFromBuffer(std::string_view text, std::string_view marker,
                                                                const HeaderValueOptions& options) {
  const auto start = AfterLineStart(text, marker);
  if (!start) return std::nullopt;

  HeaderValueMatch match;
  std::string_view rest = SkipHeaderWhiteSpace(*start);
  for (bool continued = true; continued;) {
    std::string_view piece = TakePiece(rest, options.Terminator);
    if (options.JoinSoftBreaks) {
      continued = piece.ends_with('=') && !rest.empty();
      if (continued) piece.remove_suffix(1);
    } else {
      continued = !rest.empty() && IsHeaderWhiteSpace(rest.front());
      rest = SkipHeaderWhiteSpace(rest);
    }
    match.Value += piece;
  }
  match.End = text.size() - rest.size();
  return match;
}

std::string UnescapeCommentParentheses(std::string_view text) {
  return ReplaceMultipleStrings(text, {{"\\(", "("}, {"\\)", ")"}});
}

bool IsTextualContentType(std::string_view content_type) {
  return content_type.empty() || StartsWithNoCase(content_type, "text") || StartsWithNoCase(content_type, "html");
}

bool IsAttachmentPart(std::string_view part, AttachmentRule rule) {
  if (StartsWithNoCase(GetHeader(part, "Content-Disposition").value_or(""), "attachment")) return true;
  return rule == AttachmentRule::MarkedOrNotText && !IsTextualContentType(GetHeader(part, "Content-Type").value_or(""));
}

}  // namespace ombrelin
