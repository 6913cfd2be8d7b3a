#include "formats/mime/header_editing.h"

#include "formats/mime/header_block.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

// A header line with the line end that the text uses.
std::string HeaderLineFor(std::string_view text, std::string_view name, std::string_view value) {
  return Concat(StripLineBreaks(TerminateAtChar(name, ':')), ": ", StripLineBreaks(value),
                GetLineTerminator(GetLineEndingKind(text)));
}

std::string ReplaceField(std::string_view text, const HeaderField& field, std::string_view replacement) {
  const size_t start = field.Text.data() - text.data();
  return Concat(text.substr(0, start), replacement, text.substr(start + field.Text.size()));
}

bool LacksEmptyLine(std::string_view text, HeaderScope scope) {
  return scope == HeaderScope::Message && !GetMessageHeaders(text);
}

}  // namespace

std::optional<std::string> RemoveHeaderFromMessageBuffer(std::string_view text, std::string_view name,
                                                         HeaderScope scope) {
  const auto field = FindHeaderField(text, name);
  if (!field || LacksEmptyLine(text, scope)) return std::nullopt;
  return ReplaceField(text, *field, "");
}

std::string RemoveAllHeaders(std::string_view text, std::string_view name) {
  std::string kept;
  kept.reserve(text.size());
  for (const HeaderField& field : SplitHeaderFields(text)) {
    if (!HasHeaderName(field, name)) kept += field.Text;
    text.remove_prefix(field.Text.size());
  }
  kept += text;
  return kept;
}

std::string SetHeaderInMessageBuffer(std::string_view text, std::string_view name, std::string_view value,
                                     HeaderScope scope) {
  if (LacksEmptyLine(text, scope)) return std::string(text);
  if (scope == HeaderScope::HeadersOnly && !FindHeaderField(text, name)) return PrependHeader(text, name, value);
  return SetOrAppendHeader(text, name, value);
}

std::string SetOrAppendHeader(std::string_view text, std::string_view name, std::string_view value) {
  const std::string line = HeaderLineFor(text, name, value);
  if (const auto field = FindHeaderField(text, name)) return ReplaceField(text, *field, line);

  const auto [headers, empty_line, body] = SplitMessage(text);
  const bool line_is_open = !headers.empty() && !headers.ends_with('\n');
  return Concat(headers, line_is_open ? GetLineTerminator(GetLineEndingKind(text)) : "", line, empty_line, body);
}

std::string PrependHeader(std::string_view text, std::string_view name, std::string_view value) {
  return Concat(HeaderLineFor(text, name, value), text);
}

}  // namespace ombrelin
