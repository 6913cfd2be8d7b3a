// The pieces of WBXML (WAP Binary XML) that every vocabulary shares: global tokens, multi-byte
// integers, version bytes and tag tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ombrelin {

inline constexpr std::uint8_t kWbxmlSwitchPage = 0x00;
inline constexpr std::uint8_t kWbxmlEnd = 0x01;
inline constexpr std::uint8_t kWbxmlInlineString = 0x03;
inline constexpr std::uint8_t kWbxmlOpaque = 0xC3;
inline constexpr std::uint8_t kWbxmlContentFlag = 0x40;
inline constexpr std::uint8_t kWbxmlAttributeFlag = 0x80;
inline constexpr std::uint8_t kWbxmlCharsetUtf8 = 0x6A;

/// One token byte, taken apart.
struct WBXMLByte {
  std::uint8_t Raw = 0;

  constexpr bool HasAttributes() const { return (Raw & kWbxmlAttributeFlag) != 0; }
  constexpr bool HasContent() const { return (Raw & kWbxmlContentFlag) != 0; }
  constexpr std::uint8_t Tag() const { return Raw & 0x3F; }
};

/// The first byte of a document.
enum class WBXMLVersion_e { Unknown = -1, V1_0 = 0, V1_1 = 1, V1_2 = 2, V1_3 = 3 };

/// The version named "1.0" to "1.3"; Unknown for any other text.
WBXMLVersion_e GetWBXMLVersionHex(std::string_view version);

/// A multi-byte integer and the number of bytes it took.
struct WbxmlInteger {
  std::uint32_t Value = 0;
  std::size_t Length = 0;
};

/// The multi-byte integer at the start of `bytes`; none when it is cut short, runs over five bytes
/// or does not fit 32 bits.
std::optional<WbxmlInteger> Parse_UINT32(std::string_view bytes);

/// `value` as a multi-byte integer of one to five bytes.
std::string GetWBXML_UINT32(std::uint32_t value);

/// Reads a document from the front. A read that would pass the end gives none.
class WbxmlReader {
 public:
  /// `bytes` must outlive the reader and what it hands out.
  explicit WbxmlReader(std::string_view bytes) : rest_(bytes) {}

  bool AtEnd() const { return rest_.empty(); }
  std::optional<std::uint8_t> Byte();
  std::optional<std::uint32_t> Integer();
  std::optional<std::string_view> Bytes(std::size_t count);
  /// What follows an inline-string token: the text up to its NUL, which is consumed.
  std::optional<std::string_view> InlineString();
  /// What follows an opaque token: a length and that many bytes.
  std::optional<std::string_view> Opaque();

 private:
  std::string_view rest_;
};

/// Appends one byte: a global token, a tag or a page number.
inline void AppendByte(std::string& document, auto byte) { document += static_cast<char>(byte); }

/// Appends `text` as an inline string. Text that holds a NUL cannot be one, and goes as opaque data.
void AppendWbxmlString(std::string& document, std::string_view text);

/// Appends `bytes` as opaque data.
void AppendWbxmlOpaque(std::string& document, std::string_view bytes);

/// One row of a tag table.
struct SYNCML_WBXML_TAG_ENTRY {
  std::string_view Name;
  std::uint8_t Token = 0;
};

/// The tags of one code page, found either way in constant time. Safe to share between threads.
class WbxmlTagTable {
 public:
  /// The rows' names must outlive the table. Of two rows with one name or token the first counts.
  explicit WbxmlTagTable(std::span<const SYNCML_WBXML_TAG_ENTRY> rows);

  /// The token of the tag with exactly this name.
  std::optional<std::uint8_t> GetWBXMLTagVal(std::string_view name) const;

  /// The name of the tag with this token.
  std::optional<std::string_view> GetTagNameFromByte(std::uint8_t token) const;

 private:
  std::unordered_map<std::string_view, std::uint8_t> tokens_;
  std::array<std::string_view, 256> names_;
};

}  // namespace ombrelin
