// Base64 with the alphabet and padding of RFC 4648.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The padded base64 text of some bytes, on one line.
std::string ToBase64(std::string_view data);

/// The bytes that one line of 72 characters holds.
inline constexpr size_t kBase64BytesPerLine = 54;

/// The same in lines of 72 characters, separated by CR LF, with no line end after the last.
std::string ToWrappedBase64(std::string_view data);
void AppendWrappedBase64(std::string& text, std::string_view data);

/// The bytes of a base64 text. White space is skipped and the padding may be left out.
/// Nothing for a character outside the alphabet, misplaced padding or a last group of one character.
std::optional<std::string> FromBase64(std::string_view text);

}  // namespace ombrelin
