// The name=value parameters of headers such as Content-Type, with the extensions of RFC 2231.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

struct HeaderTagValue {
  std::string Value;      ///< Without its quotes, not decoded.
  bool Extended = false;  ///< It was written as name*=value.
};

/// The first parameter of that name, in any case. A value without quotes ends at ";" or white space.
std::optional<HeaderTagValue> RFC822_GetHeaderTagValueFromBufferAsString(std::string_view text, std::string_view name);

/// What follows a marker such as "charset=" anywhere in the text, up to ";", the line end or its closing quote.
std::optional<std::string_view> GetHeaderParameterFromBuffer(std::string_view text, std::string_view marker);

struct HeaderParameter {
  std::string Name;       ///< In lower case, without "*" and piece number.
  std::string Value;      ///< An extended value is decoded, and converted to UTF-8 when its charset is known.
  std::string Charset;    ///< As an extended value declares it.
  std::string Language;   ///< Likewise.
  bool Extended = false;  ///< Its first piece was percent-encoded.
};

/// The parameters of a header value by name, with continuation pieces (name*0, name*1) put together.
std::map<std::string, HeaderParameter> ParseHeaderParameters(std::string_view header_value);

}  // namespace ombrelin
