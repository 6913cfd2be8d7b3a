// The lowest layer of vCard and vCalendar text: content lines, BEGIN/END blocks, parameters, folds and escapes.
// Views that these functions return point into the text they were given.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelin {

/// The line ending to write into a text: CR LF when it holds one, else LF.
std::string_view GetVLineEnding(std::string_view text);

/// One content line, NAME[;attributes]:value, with the lines that continue it. The views keep their folds.
struct VContentLine {
  size_t Begin = 0;             ///< Offset of the line in the text.
  size_t End = 0;               ///< Offset past its last line ending.
  std::string_view Text;        ///< The line without its last line ending.
  std::string_view Name;        ///< With its group, as in "item1.TEL".
  std::string_view Attributes;  ///< Between the first ";" and the value's colon.
  std::string_view Value;
  bool HasColon = false;

  /// Everything before the value's colon.
  std::string_view NamePart() const { return HasColon ? Text.substr(0, Text.size() - Value.size() - 1) : Text; }
};

/// Every content line of a text, empty ones too. Folds, quoted-printable soft line breaks and the lines of a base64
/// block continue a line. So does a lone LF in a text that ends its lines with CR LF. The value's colon is the first
/// outside double quotes; in DTSTART and DTEND, a colon inside an unquoted TZID is passed over.
std::vector<VContentLine> SplitVContentLines(std::string_view text);

/// A block from "BEGIN:name" through "END:name".
struct VSectionText {
  size_t Begin = 0;        ///< Offset of the BEGIN line.
  size_t End = 0;          ///< Offset past the END line and its line ending.
  std::string_view Whole;  ///< From Begin to End.
  std::string_view Inner;  ///< The lines between the two, with their line endings.
};

/// The first complete block of that name (any case) at or after the offset `from`. Markers count only as whole lines.
std::optional<VSectionText> FindVSection(std::string_view text, std::string_view name, size_t from = 0);

/// Every complete block of that name, in order.
std::vector<VSectionText> FindVSections(std::string_view text, std::string_view name);

/// The value of a parameter, named with its "=" as in "CN=", within a line or its attributes: up to the next ":" or
/// ";", or the text between double quotes. Nothing when there is no such parameter.
std::optional<std::string_view> GetVALAttribute(std::string_view text, std::string_view attribute_name);

/// A name part or attribute text without the parameters equal to `parameter` (any case). A `parameter` that ends
/// with "=" stands for every value.
std::string RemoveVCALParameter(std::string_view name_part, std::string_view parameter);

/// Whether the attributes hold "ENCODING=QUOTED-PRINTABLE", in any case.
bool IsQuotedPrintableProperty(std::string_view attributes);

/// What an "=" before a line ending is: nothing special, or a quoted-printable soft line break.
enum class VSoftBreaks { None, Keep, Remove };

/// The text without its folds: a line ending and the one blank or tab after it.
std::string UnFoldValue(std::string_view text, VSoftBreaks soft_breaks = VSoftBreaks::None);

/// A line's value in one piece: without folds and soft line breaks, lone LFs as CR LF, otherwise still encoded.
std::string JoinVValue(const VContentLine& line);

/// How GetWrappedVCARDValue folds.
struct VFoldStyle {
  size_t Width = 74;
  std::string_view LineEnding = "\r\n";
  char KeepWith = 0;    ///< Never ends a piece, so that an escape stays whole.
  char BreakAt = 0;     ///< A piece ends after the last of these. A piece without one switches Indent on.
  bool Indent = false;  ///< Continuation lines begin with a blank.
};

/// The value cut into pieces of at most the style's width, never inside a UTF-8 sequence.
std::string GetWrappedVCARDValue(std::string_view value, const VFoldStyle& style);

/// Every CR LF, lone CR and lone LF as `replacement`.
std::string ReplaceVLineBreaks(std::string_view text, std::string_view replacement);

/// Every CR LF, lone CR and lone LF as the escape "\n".
std::string Prop_EscapeLineFeeds(std::string_view text);

/// The escapes "\;", "\," and "\\" as their characters; other escapes stay.
std::string UnescapeVCardText(std::string_view text);

}  // namespace ombrelin
