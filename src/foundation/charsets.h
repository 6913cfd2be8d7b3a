// Character sets by the names that mail and vCards give them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The Windows code page of a character set, named in any case; 0 for an unknown name.
int GetCodePageFromCharsetName(std::string_view name);

/// The text in another character set. An empty name means UTF-8, and equal names copy the bytes.
/// Nothing for an unknown character set or a failed conversion: callers then keep the text as it is.
std::optional<std::string> ConvertCharset(std::string_view from_charset, std::string_view text,
                                          std::string_view to_charset = "UTF-8");

/// Appends the converted text to `result`. When it cannot be converted it is appended unchanged, with the answer false.
bool ConvertCharsetStringAppend(std::string_view from_charset, std::string_view text, std::string& result,
                                std::string_view to_charset = "UTF-8");

}  // namespace ombrelin
