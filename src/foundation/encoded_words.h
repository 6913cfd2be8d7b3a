// RFC 2047 encoded words ("=?UTF-8?Q?...?="), the form in which headers and index rows hold non-ASCII text.
#pragma once

#include <string>
#include <string_view>

namespace ombrelin {

/// One UTF-8 "Q" word for a UTF-8 text that has bytes above 127; any other text unchanged.
std::string QPEncodeBufferToString(std::string_view text);

struct EncodedWordOptions {
  bool Decode = true;  ///< Off: only the markers go, and each word's text stays encoded (with "_" as a blank).
  std::string_view TargetCharset = "utf-8";
  bool UnderscoreRule = false;  ///< "=5F" in a "Q" word is a blank too.
  bool ConvertPlain = false;    ///< The text outside the words is converted from UTF-8 to the target as well.
};

/// The text with its encoded words decoded. Leading blanks and line breaks are dropped, and so is the white space
/// between two words. What only looks like the start of a word stays; a "B" word that is not base64 gives nothing;
/// a word in an unknown character set gives its bytes.
std::string DecodeEncodedWords(std::string_view text, const EncodedWordOptions& options = {});

/// A header value or stored text as plain UTF-8: `DecodeEncodedWords` with its defaults.
std::string RemoveQPMarkup(std::string_view text);

}  // namespace ombrelin
