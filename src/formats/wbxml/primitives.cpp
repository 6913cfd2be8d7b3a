#include "formats/wbxml/primitives.h"

#include <limits>

namespace ombrelin {
namespace {

constexpr std::size_t kMaxIntegerBytes = 5;
constexpr std::uint8_t kMoreBytesFlag = 0x80;
constexpr std::uint8_t kGroupMask = 0x7F;
constexpr int kGroupBits = 7;

}  // namespace

WBXMLVersion_e GetWBXMLVersionHex(std::string_view version) {
  if (version == "1.0") return WBXMLVersion_e::V1_0;
  if (version == "1.1") return WBXMLVersion_e::V1_1;
  if (version == "1.2") return WBXMLVersion_e::V1_2;
  if (version == "1.3") return WBXMLVersion_e::V1_3;
  return WBXMLVersion_e::Unknown;
}

std::optional<WbxmlInteger> Parse_UINT32(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size() && i < kMaxIntegerBytes; ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    value = (value << kGroupBits) | (byte & kGroupMask);
    if (value > std::numeric_limits<std::uint32_t>::max()) break;
    if ((byte & kMoreBytesFlag) == 0) return WbxmlInteger{static_cast<std::uint32_t>(value), i + 1};
  }
  return std::nullopt;
}

std::string GetWBXML_UINT32(std::uint32_t value) {
  std::string bytes(1, static_cast<char>(value & kGroupMask));
  while ((value >>= kGroupBits) != 0) {
    bytes.insert(bytes.begin(), static_cast<char>((value & kGroupMask) | kMoreBytesFlag));
  }
  return bytes;
}

std::optional<std::uint8_t> WbxmlReader::Byte() {
  const auto bytes = Bytes(1);
  if (!bytes) return std::nullopt;
  return static_cast<std::uint8_t>(bytes->front());
}

std::optional<std::uint32_t> WbxmlReader::Integer() {
  const auto integer = Parse_UINT32(rest_);
  if (!integer) return std::nullopt;
  rest_.remove_prefix(integer->Length);
  return integer->Value;
}

std::optional<std::string_view> WbxmlReader::Bytes(std::size_t count) {
  if (count > rest_.size()) return std::nullopt;
  const std::string_view bytes = rest_.substr(0, count);
  rest_.remove_prefix(count);
  return bytes;
}

std::optional<std::string_view> WbxmlReader::InlineString() {
  const std::size_t end = rest_.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view text = rest_.substr(0, end);
  rest_.remove_prefix(end + 1);
  return text;
}

std::optional<std::string_view> WbxmlReader::Opaque() {
  const auto length = Integer();
  return length ? Bytes(*length) : std::nullopt;
}

void AppendWbxmlString(std::string& document, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return AppendWbxmlOpaque(document, text);
  document += static_cast<char>(kWbxmlInlineString);
  document += text;
  document += '\0';
}

void AppendWbxmlOpaque(std::string& document, std::string_view bytes) {
  document += static_cast<char>(kWbxmlOpaque);
  document += GetWBXML_UINT32(static_cast<std::uint32_t>(bytes.size()));
  document += bytes;
}

WbxmlTagTable::WbxmlTagTable(std::span<const SYNCML_WBXML_TAG_ENTRY> rows) {
  for (const auto& [name, token] : rows) {
    tokens_.emplace(name, token);
    if (names_[token].empty()) names_[token] = name;
  }
}

std::optional<std::uint8_t> WbxmlTagTable::GetWBXMLTagVal(std::string_view name) const {
  const auto row = tokens_.find(name);
  if (row == tokens_.end()) return std::nullopt;
  return row->second;
}

std::optional<std::string_view> WbxmlTagTable::GetTagNameFromByte(std::uint8_t token) const {
  if (names_[token].empty()) return std::nullopt;
  return names_[token];
}

}  // namespace ombrelin
