#include "formats/mime/header_block.h"

#include "foundation/strings.h"

namespace ombrelin {
namespace {

bool StartsWithEmptyLine(std::string_view text) { return text.starts_with("\r\n") || text.starts_with('\n'); }

// Removes the first field from the text; nothing at the end of the header block.
std::optional<HeaderField> TakeField(std::string_view& text) {
  if (text.empty() || StartsWithEmptyLine(text)) return std::nullopt;
  const std::string_view start = text;
  const size_t colon = TakeLine(text).find(':');
  while (!text.empty() && IsHeaderWhiteSpace(text.front())) TakeLine(text);

  HeaderField field;
  field.Text = start.substr(0, start.size() - text.size());
  if (colon != npos) {
    field.Name = field.Text.substr(0, colon);
    field.Value = WithoutLineEnd(field.Text.substr(colon + 1));
  }
  return field;
}

}  // namespace

LineEndingKind GetLineEndingKind(std::string_view text) {
  const std::string_view line = FirstLine(text);
  return line.ends_with('\n') && !line.ends_with("\r\n") ? LineEndingKind::LineFeed : LineEndingKind::CrLf;
}

std::string_view GetLineTerminator(LineEndingKind kind) { return kind == LineEndingKind::LineFeed ? "\n" : "\r\n"; }

std::string_view GetHeaderEndMarker(LineEndingKind kind) {
  return kind == LineEndingKind::LineFeed ? "\n\n" : "\r\n\r\n";
}

std::string NormaliseLineFeeds(std::string_view text) {
  std::string normalised;
  normalised.reserve(text.size());
  while (!text.empty()) {
    const std::string_view line = TakeLine(text);
    normalised += WithoutLineEnd(line);
    if (line.ends_with('\n')) normalised += "\r\n";
  }
  return normalised;
}

std::string_view FirstLine(std::string_view text) {
  const size_t line_feed = text.find('\n');
  return line_feed == npos ? text : text.substr(0, line_feed + 1);
}

std::string_view WithoutLineEnd(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(text.ends_with("\r\n") ? 2 : 1);
  return text;
}

std::string_view TakeLine(std::string_view& text) {
  const std::string_view line = FirstLine(text);
  text.remove_prefix(line.size());
  return line;
}

MessagePieces SplitMessage(std::string_view text) {
  std::string_view rest = text;
  while (!rest.empty() && !StartsWithEmptyLine(rest)) TakeLine(rest);
  const std::string_view headers = text.substr(0, text.size() - rest.size());
  const std::string_view empty_line = TakeLine(rest);
  return {headers, empty_line, rest};
}

std::optional<std::string_view> GetMessageHeaders(std::string_view message) {
  const MessagePieces pieces = SplitMessage(message);
  if (pieces.EmptyLine.empty()) return std::nullopt;
  return WithoutLineEnd(pieces.Headers);
}

std::vector<HeaderField> SplitHeaderFields(std::string_view text) {
  std::vector<HeaderField> fields;
  while (const auto field = TakeField(text)) fields.push_back(*field);
  return fields;
}

std::optional<HeaderField> FindHeaderField(std::string_view text, std::string_view name) {
  while (const auto field = TakeField(text)) {
    if (HasHeaderName(*field, name)) return field;
  }
  return std::nullopt;
}

bool HasHeaderName(const HeaderField& field, std::string_view name) {
  return !field.Name.empty() && EqualsNoCase(field.Name, TerminateAtChar(name, ':'));
}

std::vector<std::string_view> SplitHeaderValue(std::string_view value) {
  std::vector<std::string_view> lines;
  for (value = TrimLeft(value); !value.empty();) lines.push_back(WithoutLineEnd(TakeLine(value)));
  return lines;
}

std::string UnfoldHeaderValue(std::string_view value) {
  value = TrimLeft(value);
  std::string unfolded(WithoutLineEnd(TakeLine(value)));
  while (!value.empty()) {
    unfolded += ' ';
    value.remove_prefix(1);
    unfolded += WithoutLineEnd(TakeLine(value));
  }
  return unfolded;
}

}  // namespace ombrelin
