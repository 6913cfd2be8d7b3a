/*
 * Cuts a calendar or contact text into content lines and named sections, and folds and unfolds
 * values. SplitVContentLines runs a LineSplitter, which settles the line ending once, gathers
 * physical lines into a content line and has TakeApart find its name, attributes and value. Those
 * parts still hold their folds, which JoinVValue takes out through UnFoldValue. The section search
 * works separately, on BEGIN and END marker lines, and reports offsets into the text it was given.
 */
#include "formats/vdata/content_lines.h"

#include <algorithm>

#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsFoldCharacter(char c) { return c == ' ' || c == '\t'; }

/// Some writers put lone LFs inside the values of a CR LF text; others mix the two as line endings. A lone LF at the
/// end of the text or of a block tells them apart.
bool LoneLineFeedsEndLines(std::string_view text) {
  // A text without an LF keeps this value and counts as ended by LF. "A:x\ny\r\n" gives false, so
  // its lone LF stays inside the value of A.
  bool last_is_lone = true;
  for (size_t at = text.find('\n'); at != npos; at = text.find('\n', at + 1)) {
    last_is_lone = at == 0 || text[at - 1] != '\r';
    if (last_is_lone && text.substr(at + 1).starts_with("END:V")) return true;
  }
  return last_is_lone;
}

bool BeginsWithDate(std::string_view text) {
  const bool compact = text.size() >= 8 && IsNumericString(text.substr(0, 8));
  return compact || (text.size() >= 10 && IsNumericString(text.substr(0, 4)) && text[4] == '-');
}

// A colon inside a quoted parameter is not the value's, unless there is no other.
size_t FindValueColon(std::string_view line) {
  const size_t colon = FindOutsideQuotes(line, ":");
  return colon != npos ? colon : line.find(':');
}

/// Fills in the parts of a line from its text.
void TakeApart(VContentLine& line) {
  size_t colon = FindValueColon(line.Text);
  const size_t semicolon = line.Text.substr(0, colon).find(';');
  line.Name = TrimLeft(line.Text.substr(0, std::min(colon, semicolon)));
  line.HasColon = colon != npos;

  if (line.HasColon && semicolon != npos && EqualsAnyNoCase(line.Name, {"DTSTART", "DTEND"})) {
    // "DTSTART;TZID=(GMT+01:00) Amsterdam:20200101T100000"
    const size_t second = line.Text.find(':', colon + 1);
    // In the example the first colon is the one in "+01:00". What follows it, "00) Amsterdam", is
    // no date, so the value begins after the second colon.
    if (second != npos && !BeginsWithDate(line.Text.substr(colon + 1))) colon = second;
  }
  line.Attributes = semicolon == npos ? "" : line.Text.substr(0, colon).substr(semicolon + 1);
  line.Value = line.Text.substr(line.HasColon ? colon + 1 : line.Text.size());
}

/// Joins the physical lines of a text into content lines.
class LineSplitter {
 public:
  explicit LineSplitter(std::string_view text) : text_(text), ending_(LoneLineFeedsEndLines(text) ? "\n" : "\r\n") {}

  bool AtEnd() const { return position_ == text_.size(); }

  VContentLine TakeContentLine() {
    VContentLine line{.Begin = position_};
    do {
      TakePhysicalLine(line);
    } while (AtFold());
    TakeApart(line);

    // The encoding is read only now because the parameter that names it may itself be on a folded
    // line. It decides whether unindented lines belong to the value too.
    const size_t folded_end = line.End;
    const bool quoted_printable = IsQuotedPrintableProperty(line.Attributes);
    const bool base64 = ContainsNoCase(line.Attributes, "=BASE64");
    while (!AtEnd() && (AtFold() || (quoted_printable && line.Text.ends_with('=')) || (base64 && AtBase64Line()))) {
      TakePhysicalLine(line);
    }
    // The value found earlier stops at the old end of the text, so a line that grew is taken apart
    // again.
    if (line.End != folded_end) TakeApart(line);
    return line;
  }

 private:
  size_t LineEnd() const { return std::min(text_.find(ending_, position_), text_.size()); }
  std::string_view PhysicalLine() const { return TrimRight(text_.substr(position_, LineEnd() - position_), "\r"); }
  bool AtFold() const { return !AtEnd() && IsFoldCharacter(text_[position_]); }

  /// A base64 block need not be indented. An empty line ends it, and so does the next property.
  bool AtBase64Line() const { return !PhysicalLine().empty() && !Contains(PhysicalLine(), ":"); }

  // Text always restarts at Begin, so earlier breaks and folds stay inside it, while the newest
  // break is left out. End and position_ move past that break.
  void TakePhysicalLine(VContentLine& line) {
    line.Text = text_.substr(line.Begin, position_ - line.Begin + PhysicalLine().size());
    position_ = line.End = std::min(LineEnd() + ending_.size(), text_.size());
  }

  std::string_view text_;
  std::string_view ending_;
  size_t position_ = 0;
};

// Further down the text an indented marker is refused, since a leading blank there marks a folded
// continuation.
bool IsLineStart(std::string_view text, size_t at) {
  if (at == 0 || text[at - 1] == '\n') return true;
  // The first line may be indented, or follow a byte order mark.
  const size_t before = text.find_last_not_of(kWhiteSpace, at - 1);
  return before == npos || text.substr(0, before + 1) == kByteOrderMark;
}

struct MarkerLine {
  size_t Begin = 0;
  size_t End = 0;
};

// Only blanks may follow the marker on its line, so "BEGIN:VEVENTS" does not open a VEVENT. End
// lies past the line break, or at the end of the text.
std::optional<MarkerLine> FindMarkerLine(std::string_view text, std::string_view marker, size_t from) {
  for (size_t at = stristr(text, marker, from); at != npos; at = stristr(text, marker, at + marker.size())) {
    if (!IsLineStart(text, at)) continue;
    const size_t after = text.find_first_not_of(" \t\r", at + marker.size());
    if (after == npos) return MarkerLine{at, text.size()};
    if (text[after] == '\n') return MarkerLine{at, after + 1};
  }
  return std::nullopt;
}

/// The pieces between the semicolons that stand outside double quotes.
std::vector<std::string_view> SplitParameters(std::string_view text) {
  std::vector<std::string_view> parameters;
  bool quoted = false;
  size_t begin = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '"') quoted = !quoted;
    if (text[at] != ';' || quoted) continue;
    parameters.push_back(text.substr(begin, at - begin));
    begin = at + 1;
  }
  parameters.push_back(text.substr(begin));
  return parameters;
}

/// The length of the next piece of a value that is at least one width long.
size_t FoldLength(std::string_view rest, const VFoldStyle& style) {
  std::string_view piece = CutUtf8(rest, style.Width);
  // With Width 4 and BreakAt ';', "a;bcde" is first cut to "a;bc" and then to "a;", so the line
  // breaks after the last separator that fits.
  if (const size_t last = piece.rfind(style.BreakAt); style.BreakAt != 0 && last != npos) {
    piece = piece.substr(0, last + 1);
  }
  // Trailing KeepWith characters move to the next piece, so that they are not parted from what
  // follows them.
  if (style.KeepWith != 0) piece = TrimRight(piece, {&style.KeepWith, 1});
  // A piece of length 0 would keep the loop in GetWrappedVCARDValue from advancing, so the full
  // width is taken instead.
  return piece.empty() ? style.Width : piece.size();
}

}  // namespace

std::string_view GetVLineEnding(std::string_view text) { return Contains(text, "\r\n") ? "\r\n" : "\n"; }

std::vector<VContentLine> SplitVContentLines(std::string_view text) {
  std::vector<VContentLine> lines;
  for (LineSplitter splitter(text); !splitter.AtEnd();) lines.push_back(splitter.TakeContentLine());
  return lines;
}

std::optional<VSectionText> FindVSection(std::string_view text, std::string_view name, size_t from) {
  const auto open = FindMarkerLine(text, Concat("BEGIN:", name), from);
  if (!open) return std::nullopt;
  // The first END line of that name closes the section. Without one there is no result, even
  // though a BEGIN was found.
  const auto close = FindMarkerLine(text, Concat("END:", name), open->End);
  if (!close) return std::nullopt;
  return VSectionText{.Begin = open->Begin,
                      .End = close->End,
                      .Whole = text.substr(open->Begin, close->End - open->Begin),
                      .Inner = text.substr(open->End, close->Begin - open->End)};
}

std::vector<VSectionText> FindVSections(std::string_view text, std::string_view name) {
  std::vector<VSectionText> sections;
  for (auto section = FindVSection(text, name); section; section = FindVSection(text, name, section->End)) {
    sections.push_back(*section);
  }
  return sections;
}

// The name is matched as a prefix and must bring its "=": asking for "TZID" in "TZID=X" would
// return "=X". The first match wins, and an unquoted value ends at a colon.
std::optional<std::string_view> GetVALAttribute(std::string_view text, std::string_view attribute_name) {
  for (const std::string_view parameter : SplitParameters(text)) {
    if (!StartsWithNoCase(parameter, attribute_name)) continue;
    const std::string_view value = parameter.substr(attribute_name.size());
    return value.starts_with('"') ? TerminateAtChar(value.substr(1), '"') : TerminateAtChar(value, ':');
  }
  return std::nullopt;
}

// A parameter given with a final "=" goes whatever its value, another only on a full match:
// "TYPE=" turns "PHOTO;TYPE=JPEG;BASE64" into "PHOTO;BASE64".
std::string RemoveVCALParameter(std::string_view name_part, std::string_view parameter) {
  auto parameters = SplitParameters(name_part);
  std::erase_if(parameters, [parameter](std::string_view candidate) {
    return parameter.ends_with('=') ? StartsWithNoCase(candidate, parameter) : EqualsNoCase(candidate, parameter);
  });
  return stringVectorJoin(parameters, ";");
}

bool IsQuotedPrintableProperty(std::string_view attributes) {
  return ContainsNoCase(attributes, "ENCODING=QUOTED-PRINTABLE");
}

std::string UnFoldValue(std::string_view text, VSoftBreaks soft_breaks) {
  std::string joined;
  joined.reserve(text.size());
  for (size_t end = text.find('\n'); end != npos; end = text.find('\n')) {
    const std::string_view whole = text.substr(0, end + 1);
    const std::string_view line = TrimRight(text.substr(0, end), "\r");
    text.remove_prefix(whole.size());

    // Soft breaks are tested before folds: Remove joins "ab=\r\n cd" to "ab cd", keeping the blank
    // as content. A plain fold, "ab\r\n cd", loses its break and one blank and becomes "abcd". A
    // break before an unindented line stays.
    if (soft_breaks == VSoftBreaks::Remove && line.ends_with('=')) {
      joined.append(line.substr(0, line.size() - 1));
    } else if (soft_breaks == VSoftBreaks::Keep && line.ends_with('=')) {
      joined.append(line).append("\r\n");
    } else if (!text.empty() && IsFoldCharacter(text.front())) {
      joined.append(line);
      text.remove_prefix(1);
    } else {
      joined.append(whole);
    }
  }
  return joined.append(text);
}

std::string JoinVValue(const VContentLine& line) {
  const auto soft_breaks = IsQuotedPrintableProperty(line.Attributes) ? VSoftBreaks::Remove : VSoftBreaks::None;
  return ReplaceVLineBreaks(UnFoldValue(line.Value, soft_breaks), "\r\n");
}

std::string GetWrappedVCARDValue(std::string_view value, const VFoldStyle& style) {
  // Width 0 means no folding and has to return here, as the loop below could not shorten the
  // value.
  if (value.size() <= style.Width || style.Width == 0) return std::string(value);
  std::string folded;
  bool indent = style.Indent;
  while (value.size() >= style.Width) {
    // Once a stretch of Width holds no BreakAt, the indent stays on for all later lines.
    if (style.BreakAt != 0 && value.substr(0, style.Width).find(style.BreakAt) == npos) indent = true;
    const size_t length = FoldLength(value, style);
    folded.append(value.substr(0, length));
    value.remove_prefix(length);
    // An exact fit gets no trailing break: at Width 4, "abcdefgh" becomes two pieces with one
    // LineEnding. The indent comes on top of Width.
    if (!value.empty()) folded.append(style.LineEnding).append(indent ? " " : "");
  }
  return folded.append(value);
}

std::string ReplaceVLineBreaks(std::string_view text, std::string_view replacement) {
  std::string replaced;
  replaced.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\r' && text[at] != '\n') {
      replaced += text[at];
      continue;
    }
    // CR LF counts as one break, while a lone CR or LF is a break of its own.
    if (text.substr(at, 2) == "\r\n") ++at;
    replaced += replacement;
  }
  return replaced;
}

std::string Prop_EscapeLineFeeds(std::string_view text) { return ReplaceVLineBreaks(text, "\\n"); }

std::string UnescapeVCardText(std::string_view text) {
  return ReplaceMultipleStrings(text, {{"\\\\", "\\"}, {"\\;", ";"}, {"\\,", ","}});
}

}  // namespace ombrelin
