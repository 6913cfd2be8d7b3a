// Base64 with the alphabet and padding of RFC 4648.
#pragma once

#include <cstdint>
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

/// How long that text is for so many bytes.
size_t WrappedBase64Size(size_t bytes);
/// Writes that text from `out` on, which must have room for `WrappedBase64Size` of it; gives the end.
char* WriteWrappedBase64(std::string_view data, char* out);

/// The bytes of a base64 text. White space is skipped and the padding may be left out.
/// Nothing for a character outside the alphabet, misplaced padding or a last group of one character.
std::optional<std::string> FromBase64(std::string_view text);

/// The same for a text that comes in pieces, cut anywhere: the bytes are appended to `out` as they are decoded.
class Base64Decoder {
 public:
  explicit Base64Decoder(std::string& out) : out_(out) {}

  /// False, now and from then on, once the text cannot be base64.
  bool Add(std::string_view text);

  /// Whether the whole text was base64, with the last bytes of a group that its padding cut short.
  bool Finish();

 private:
  std::string& out_;
  uint32_t group_ = 0;
  size_t in_group_ = 0;
  size_t padding_ = 0;
  bool failed_ = false;
};

}  // namespace ombrelin
