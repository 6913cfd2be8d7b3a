// The escapes of quoted-printable text and URLs: one marker and two hexadecimal digits for a byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace ombrelin {

inline constexpr std::string_view kUpperCaseHexDigits = "0123456789ABCDEF";
inline constexpr std::string_view kLowerCaseHexDigits = "0123456789abcdef";

/// Appends the marker and the byte's two digits, taken from one of the sets above.
inline void AppendHexEscape(std::string& text, char marker, char byte, std::string_view digits) {
  const auto value = static_cast<unsigned char>(byte);
  text += marker;
  text += digits[value >> 4];
  text += digits[value & 15];
}

/// The byte that the escape at the start of the text stands for; nothing when there is no such escape.
constexpr std::optional<char> ReadHexEscape(std::string_view text, char marker) {
  if (text.size() < 3 || text[0] != marker || !IsHexDigit(text[1]) || !IsHexDigit(text[2])) return std::nullopt;
  const auto value = [](char digit) { return IsDigit(digit) ? digit - '0' : ToUpper(digit) - 'A' + 10; };
  return static_cast<char>(value(text[1]) * 16 + value(text[2]));
}

}  // namespace ombrelin
