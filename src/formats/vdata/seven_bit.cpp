/*
 * Converts calendar text between plain UTF-8 and a 7-bit form with quoted-printable values. Both
 * directions first look for the encoding parameter in the whole text and return a copy if there is
 * nothing to do. Otherwise RewriteLines passes them each line with a colon and copies everything
 * they decline byte for byte.
 */
#include "formats/vdata/seven_bit.h"

#include "formats/vdata/content_lines.h"
#include "formats/vdata/property_encoding.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr std::string_view kEncodingParameter = ";ENCODING=QUOTED-PRINTABLE";

/// The text with each line for which `rewrite` gives a new one replaced. Line endings stay as they are.
template <typename Rewrite>
std::string RewriteLines(std::string_view text, Rewrite rewrite) {
  std::string result;
  // End of the input already dealt with; the stretch between two replaced lines is copied in one
  // piece.
  size_t copied = 0;
  for (const VContentLine& line : SplitVContentLines(text)) {
    const std::optional<std::string> replacement = line.HasColon ? rewrite(line) : std::nullopt;
    if (!replacement) continue;
    result.append(text.substr(copied, line.Begin - copied)).append(*replacement);
    copied = line.Begin + line.Text.size();
  }
  return result.append(text.substr(copied));
}

}  // namespace

std::string ConvertUTF8VCalendarTo7Bit(std::string_view text) {
  // Keeps encoded values from being encoded a second time.
  if (ContainsNoCase(text, kEncodingParameter)) return std::string(text);
  return RewriteLines(text, [](const VContentLine& line) -> std::optional<std::string> {
    if (StringIsValidASCII(line.Value)) return std::nullopt;
    // A value that names its own character set keeps it.
    const std::string_view charset = GetVALAttribute(line.Attributes, "CHARSET=") ? ":" : ";CHARSET=UTF-8:";
    // "SUMMARY:é" becomes "SUMMARY;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=C3=A9".
    return Concat(line.NamePart(), kEncodingParameter, charset, Encode_QuotedPrintableString(JoinVValue(line)));
  });
}

std::string Convert7BitVCalendarToUTF8(std::string_view text) {
  if (!ContainsNoCase(text, kEncodingParameter)) return std::string(text);
  // The tab after the line ending marks a continuation line, so a decoded value of several lines
  // remains one property.
  const std::string folded_line_break = Concat("\\n", GetVLineEnding(text), "\t");
  return RewriteLines(text, [&](const VContentLine& line) -> std::optional<std::string> {
    if (!IsQuotedPrintableProperty(line.Attributes)) return std::nullopt;
    const std::string value = DecodeQuotedPrintableValue(line.Value, line.Attributes);
    return Concat(WithoutEncodingParameters(line.NamePart()), ":", ReplaceVLineBreaks(value, folded_line_break));
  });
}

}  // namespace ombrelin
