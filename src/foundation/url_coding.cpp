#include "foundation/url_coding.h"

#include <algorithm>
#include <array>

#include "foundation/hex_escapes.h"
#include "foundation/strings.h"
#include "platform/code_pages.h"

namespace ombrelin {
namespace {

// Not "~", which RFC 3986 leaves unreserved, so that a client finds the href of the name it wrote.
constexpr std::string_view kReservedInData = "\x7f \"$&+,/:;=?@<>#%{}|\\^[]`";
constexpr std::string_view kUnreservedMarks = "~!*()'";
constexpr std::string_view kPathMarks = "/\\.-";

// The runs that need no escape are appended whole.
template <typename Predicate>
void AppendEscapedWhere(std::string& escaped, std::string_view text, std::string_view digits, Predicate needs_escape) {
  while (!text.empty()) {
    const auto* special = std::ranges::find_if(text, needs_escape);
    escaped.append(text.data(), special);
    if (special == text.end()) return;
    AppendHexEscape(escaped, '%', *special, digits);
    text = {special + 1, text.end()};
  }
}

template <typename Predicate>
std::string EscapeWhere(std::string_view text, std::string_view digits, Predicate needs_escape) {
  std::string escaped;
  escaped.reserve(text.size());
  AppendEscapedWhere(escaped, text, digits, needs_escape);
  return escaped;
}

// Decodes the "%#65;" with which the text starts, and tells its length.
size_t AppendNumberedCharacter(std::string& decoded, std::string_view text) {
  const size_t end = std::min(text.find_first_not_of("0123456789", 2), text.size());
  const int32_t number = ToInt(text.substr(2, end - 2));
  if (number < 256) {
    decoded += static_cast<char>(number);
  } else {
    AppendUtf8(decoded, static_cast<char32_t>(number));
  }
  return text.substr(end).starts_with(';') ? end + 1 : end;
}

}  // namespace

std::string EncodeDataInURLAsHexChars(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  AppendDataInURLAsHexChars(escaped, text);
  return escaped;
}

void AppendDataInURLAsHexChars(std::string& url, std::string_view text, bool keep_at) {
  // A listing escapes a name for each of its entries: the bytes that need it are looked up, not searched for.
  static constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> escaped = {};
    for (int c = 0; c < 256; ++c) {
      escaped[c] = IsControl(static_cast<char>(c)) || IsEightBit(static_cast<char>(c)) ||
                   kReservedInData.find(static_cast<char>(c)) != npos;
    }
    return escaped;
  }();
  // Upper-case digits, as RFC 3986 asks of URLs: clients that key items by href compare them as text, and write their
  // own escapes that way.
  AppendEscapedWhere(url, text, kUpperCaseHexDigits,
                     [keep_at](char c) { return kEscaped[static_cast<unsigned char>(c)] && !(keep_at && c == '@'); });
}

std::string EncodeURLHexChars(std::string_view text, PathCharacters path_characters) {
  return EscapeWhere(text, kLowerCaseHexDigits, [path_characters](char c) {
    if (kPathMarks.find(c) != npos) return path_characters == PathCharacters::Encode;
    return !IsLetter(c) && !IsDigit(c) && kUnreservedMarks.find(c) == npos;
  });
}

std::string String_URLEncode(std::string_view text) { return EncodeURLHexChars(text, PathCharacters::Keep); }

std::string EncodePathAsHREF(std::string_view path) {
  const std::string with_slashes = ReplaceCharacter(path, '\\', '/');
  std::string href;
  for (const std::string_view segment : SplitDelimitedString(with_slashes, '/')) {
    if (!segment.empty()) href += "/" + EncodeDataInURLAsHexChars(segment);
  }
  return href;
}

std::string DecodeURLHexChars(std::string_view text) {
  std::string decoded;
  while (!text.empty()) {
    if (const auto byte = ReadHexEscape(text, '%')) {
      decoded += *byte;
      text.remove_prefix(3);
    } else if (text.size() > 2 && text.starts_with("%#") && IsDigit(text[2])) {
      text.remove_prefix(AppendNumberedCharacter(decoded, text));
    } else {
      decoded += text.front();
      text.remove_prefix(1);
    }
  }
  return decoded;
}

std::string URL_Decode(std::string_view text) {
  std::string decoded;
  while (text.size() > 2) {
    if (const auto byte = ReadHexEscape(text, '%')) {
      decoded += *byte;
      text.remove_prefix(3);
    } else {
      if (text.front() != '%') decoded += text.front();
      text.remove_prefix(1);
    }
  }
  decoded += text;
  return decoded;
}

}  // namespace ombrelin
