// Takes RFC 822 text apart into lines, header fields and body, without copying. CR LF and a bare LF both end a line.
// All results are views of the text given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelin {

enum class LineEndingKind { LineFeed = 1, CrLf = 2 };

/// How the first line of a text ends; CR LF when it has no line end.
LineEndingKind GetLineEndingKind(std::string_view text);

/// "\r\n" or "\n".
std::string_view GetLineTerminator(LineEndingKind kind);

/// What ends a header block: two line terminators.
std::string_view GetHeaderEndMarker(LineEndingKind kind);

/// The text with a CR put before every LF that has none.
std::string NormaliseLineFeeds(std::string_view text);

/// The first line of a text, with its line end.
std::string_view FirstLine(std::string_view text);

/// The text without one final CR LF or LF.
std::string_view WithoutLineEnd(std::string_view text);

/// Removes the first line from the text and gives it, with its line end.
std::string_view TakeLine(std::string_view& text);

/// A blank or a tab.
constexpr bool IsHeaderWhiteSpace(char c) { return c == ' ' || c == '\t'; }

/// A message or MIME part, cut at its first empty line. The three pieces follow each other and make up the text.
struct MessagePieces {
  std::string_view Headers;    ///< With the line end of the last header.
  std::string_view EmptyLine;  ///< Empty when the text has no empty line; it is then all headers.
  std::string_view Body;
};
MessagePieces SplitMessage(std::string_view text);

/// The header block without its end marker; nothing when the text has no empty line.
std::optional<std::string_view> GetMessageHeaders(std::string_view message);

/// One header with its continuation lines.
struct HeaderField {
  std::string_view Name;   ///< Without the colon; empty for a line that has none.
  std::string_view Value;  ///< All that follows the colon, still folded, without the last line end.
  std::string_view Text;   ///< The whole field, with the last line end.
};

/// The fields before the first empty line, in order.
std::vector<HeaderField> SplitHeaderFields(std::string_view text);

/// The first field of that name before the first empty line. The name may be given in any case, with or without its
/// colon.
std::optional<HeaderField> FindHeaderField(std::string_view text, std::string_view name);

/// Whether the field has that name, given as for `FindHeaderField`.
bool HasHeaderName(const HeaderField& field, std::string_view name);

/// The lines of a folded value, without their line ends and without the white space before the first.
std::vector<std::string_view> SplitHeaderValue(std::string_view value);

/// A folded value on one line: leading white space and line ends go, and a tab that starts a line becomes a blank.
std::string UnfoldHeaderValue(std::string_view value);

}  // namespace ombrelin
