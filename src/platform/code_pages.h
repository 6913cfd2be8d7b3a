// Text in numbered code pages, UTF-8 and UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

inline constexpr int kCodePageAnsi = 0;  ///< the server's own 8-bit code page, which is 1252
inline constexpr int kCodePageUtf8 = 65001;

/// Nothing when the code page is not known. Bytes that it does not define become U+FFFD.
std::optional<std::u16string> DecodeCodePage(std::string_view bytes, int code_page);

/// Nothing when the code page is not known. Characters that it lacks become "?".
std::optional<std::string> EncodeCodePage(std::u16string_view text, int code_page);

/// Ill-formed sequences become U+FFFD, both ways.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

/// A surrogate or a number above U+10FFFF is appended as U+FFFD.
void AppendUtf8(std::string& text, char32_t character);

/// The form in which the "i;unicode-casemap" collation compares UTF-8 texts (RFC 5051): each character titlecased,
/// then the whole decomposed for compatibility. Two texts that differ only in case, or in the way a character is
/// composed, have the same form. Ill-formed sequences become U+FFFD.
std::string UnicodeCasemap(std::string_view utf8);

/// The length of the well-formed UTF-8 character at the start of `text`; 0 when there is none.
size_t Utf8SequenceLength(std::string_view text);

}  // namespace ombrelin
