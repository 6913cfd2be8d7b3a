// Percent coding of URLs. Escapes are read in either case.
#pragma once

#include <string>
#include <string_view>

namespace ombrelin {

/// Escapes control bytes, the blank, the characters that mean something in a URL ("/" among them) and every byte
/// from 128 up, so that a UTF-8 name becomes a URL that clients can read back. Escapes have upper-case digits.
std::string EncodeDataInURLAsHexChars(std::string_view text);

/// The same appended to `url`; with `keep_at`, "@" stays as it is, as hrefs write the "user@domain" of a login.
void AppendDataInURLAsHexChars(std::string& url, std::string_view text, bool keep_at = false);

/// Whether "/", "\", "." and "-" are escaped.
enum class PathCharacters { Encode, Keep };

/// Escapes everything but letters, digits and ~ ! * ( ) ', with lower-case digits.
std::string EncodeURLHexChars(std::string_view text, PathCharacters path_characters);

/// `EncodeURLHexChars` that keeps the path characters.
std::string String_URLEncode(std::string_view text);

/// A relative folder path, with either separator, as "/" and the escaped name for each of its non-empty segments.
std::string EncodePathAsHREF(std::string_view path);

/// Decodes "%" with two hexadecimal digits, and "%#" with a decimal number and an optional ";".
/// Everything else is copied. The result may hold any byte.
std::string DecodeURLHexChars(std::string_view text);

/// Decodes a query value. "+" stays; a "%" that starts no escape is dropped, except among the last two characters.
std::string URL_Decode(std::string_view text);

}  // namespace ombrelin
