// The quoted-printable encoding, for message bodies, header words and vCard or vCalendar values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ombrelin {

struct QuotedPrintableOptions {
  bool EncodeZeroBytes = false;     ///< Off: a zero byte ends the data.
  bool UnderscoreForSpace = false;  ///< Write a blank as "_", as encoded words do.
  std::size_t LineLength = 0;       ///< Soft line breaks keep lines, with their "=", within this; 0 for none.
  bool FoldWithSpace = false;       ///< Put a blank after each soft line break.
  bool EncodeLineBreaks = false;    ///< Off: CR and LF are written as they are and start a new line.
};

/// Writes control bytes, bytes from 127 up, "=", "?" and "_" as "=" and two upper-case hexadecimal digits.
std::string Encode_QuotedPrintable(std::string_view data, const QuotedPrintableOptions& options = {});

/// The encoding of a text on a single line: its line breaks are encoded and no soft ones are added.
std::string Encode_QuotedPrintableString(std::string_view text);

/// What "_" stands for in a quoted-printable text.
enum class Underscore { IsLiteral, IsSpace };

/// Decodes escapes and drops soft line breaks. Never fails: a stray "=" is copied, as are the last two
/// characters unless they end an escape.
std::string QP_Decode(std::string_view text, Underscore underscore = Underscore::IsLiteral);

}  // namespace ombrelin
