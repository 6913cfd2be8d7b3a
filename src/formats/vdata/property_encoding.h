// Moves single property values between encoded words, quoted-printable, base64 and plain UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/vdata/vdata_element.h"

namespace ombrelin {

/// The longest line that mail and calendar software must accept.
inline constexpr size_t kMaxVLineWidth = 998;

enum class VEncoding { QuotedPrintable = 0, Base64 = 1, Utf8 = 2 };

/// Rewrites a value that holds UTF-8 encoded words in the given encoding, and marks its attributes; a `charset` adds
/// "CHARSET=UTF-8" to base64. For Utf8 it also decodes a quoted-printable value and folds it at `width` (indented
/// from `version` 3.0 on), and replaces any other value that is not UTF-8 by "Conversion Error".
void ReformatProperty(VDataProperty& property, VEncoding mode, std::string_view charset = {}, double version = 0,
                      size_t width = kMaxVLineWidth);

/// Whether quoted-printable text stands alone or inside "=?UTF-8?Q?" and "?=".
enum class QPForm { Bare, EncodedWord };

struct QPEncodedText {
  std::string Text;
  bool NeedsAttribute = false;  ///< The text is bare and encoded: its line must say ENCODING=QUOTED-PRINTABLE.
};

/// The text quoted-printable encoded, line breaks too, or as it is when nothing in it needs that. A text that is
/// already a UTF-8 encoded word is only brought into the form asked for.
QPEncodedText QPEncodeIfNecessary(std::string_view text, QPForm form);

/// The same for each ";"-separated component.
QPEncodedText QPEncodeStructuredValue(std::string_view text, QPForm form);

/// A quoted-printable value as UTF-8, converted from the charset that its attributes name.
std::string DecodeQuotedPrintableValue(std::string_view value, std::string_view attributes);

/// The attributes or name part that such a value has once it is decoded: without its encoding and charset.
std::string WithoutEncodingParameters(std::string_view attributes);

}  // namespace ombrelin
