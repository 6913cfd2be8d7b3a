// WBXML to XML for SyncML. The text is built in one pass over the bytes; the message road parses it afterwards.
#include <string>
#include <utility>
#include <vector>

#include "formats/wbxml/syncml_code_pages.h"
#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "foundation/xml_text.h"
#include "platform/ascii.h"
#include "platform/code_pages.h"

namespace ombrelin {
namespace {

constexpr int kConversionLogLevel = 3;
constexpr std::uint8_t kWbxmlEntity = 0x02;
constexpr std::uint8_t kWbxmlLiteral = 0x04;
constexpr std::uint8_t kWbxmlStringReference = 0x83;
constexpr std::uint8_t kDevInfWithContent = 0x4A;
/// How deep device-information documents may nest in each other's opaque data.
constexpr int kMaxEmbeddedDocuments = 2;

/// The global tokens that carry data of their own: extensions with a string, an integer or nothing, and the
/// processing instruction. None of them means anything to SyncML.
bool IsExtensionWithString(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x42; }
bool IsExtensionWithInteger(std::uint8_t byte) { return byte >= 0x80 && byte <= 0x82; }
bool IsExtensionAlone(std::uint8_t byte) { return byte >= 0xC0 && byte <= 0xC2; }

/// The start of a document: what the string table and public identifier say of the version, and where the body is.
struct DocumentHeader {
  std::string WbxmlVersion;
  std::string SyncMLVersion;
  std::string_view StringTable;
};

std::optional<DocumentHeader> ReadHeader(WbxmlReader& reader) {
  const auto version = reader.Byte();
  const auto public_id = reader.Bytes(2);
  const auto charset = reader.Byte();
  const auto string_table = reader.Opaque();
  if (!version || !public_id || !charset || !string_table) return std::nullopt;

  static constexpr std::string_view kVersions[] = {"1.0", "1.1", "1.2", "1.3"};
  DocumentHeader header{.WbxmlVersion = std::string(*version < 4 ? kVersions[*version] : ""),
                        .SyncMLVersion = "1.1",
                        .StringTable = *string_table};
  if (!string_table->empty()) {
    if (ContainsNoCase(*string_table, "SyncML 1.2")) header.SyncMLVersion = "1.2";
  } else if (*public_id == "\xA4\x01") {
    header.SyncMLVersion = "1.2";
  }
  return header;
}

class SyncMLDecoder {
 public:
  SyncMLDecoder(std::string_view version, std::string_view string_table)
      : version_(version), string_table_(string_table) {}

  /// Decodes a body; false when it is cut short or a length runs past its end.
  bool Decode(WbxmlReader& reader, SyncMLWbxmlPage page, int depth = 0);

  std::string TakeXml() {
    CloseCData();
    return std::move(xml_);
  }

 private:
  void Tag(std::uint8_t byte, SyncMLWbxmlPage page);
  void End(SyncMLWbxmlPage& page);
  void Text(std::string_view text);
  void CloseCData();
  bool Opaque(WbxmlReader& reader, SyncMLWbxmlPage& page, int depth);
  std::optional<std::string_view> StringAt(std::uint32_t offset) const;

  std::string version_;
  std::string_view string_table_;
  std::string xml_;
  std::vector<std::string> closings_;
  std::string last_opened_;
  std::string last_type_;
  bool in_item_ = false;
  /// The text of an open CDATA section, written whole when it closes: a "]]>" may straddle two pieces.
  std::optional<std::string> cdata_;
};

bool SyncMLDecoder::Decode(WbxmlReader& reader, SyncMLWbxmlPage page, int depth) {
  while (!reader.AtEnd()) {
    const std::uint8_t byte = *reader.Byte();
    if (byte == kWbxmlSwitchPage) {
      const auto next = reader.Byte();
      if (!next) return false;
      page = static_cast<SyncMLWbxmlPage>(*next);
    } else if (byte == kWbxmlEnd) {
      End(page);
    } else if (byte == kWbxmlInlineString) {
      const auto text = reader.InlineString();
      if (!text) return false;
      Text(*text);
    } else if (byte == kWbxmlStringReference || byte == kWbxmlLiteral) {
      const auto offset = reader.Integer();
      const auto text = offset ? StringAt(*offset) : std::nullopt;
      if (!text) return false;
      if (byte == kWbxmlStringReference) Text(*text);
    } else if (byte == kWbxmlEntity) {
      const auto character = reader.Integer();
      if (!character) return false;
      std::string text;
      AppendUtf8(text, static_cast<char32_t>(*character));
      Text(text);
    } else if (byte == kWbxmlOpaque) {
      if (!Opaque(reader, page, depth)) return false;
    } else if (IsExtensionWithString(byte)) {
      if (!reader.InlineString()) return false;
    } else if (IsExtensionWithInteger(byte)) {
      if (!reader.Integer()) return false;
    } else if (!IsExtensionAlone(byte)) {
      Tag(byte, page);
    }
  }
  return true;
}

void SyncMLDecoder::Tag(std::uint8_t byte, SyncMLWbxmlPage page) {
  CloseCData();
  const auto tag = GetWBXMLTagNameFromByte(byte, version_, page);
  if (!tag || tag->Name == kReservedSyncMLTag) {
    // Its end must still close it, not its parent.
    if (WBXMLByte{byte}.HasContent()) closings_.emplace_back();
    return;
  }
  if (tag->Empty) {
    xml_ += Concat("<", tag->Name, "/>");
  } else if (IsAlwaysEmptySyncMLTag(tag->Name)) {
    xml_ += Concat("<", tag->Name, "></", tag->Name, ">");
  } else {
    xml_ += Concat("<", tag->Name, ">");
    closings_.push_back(Concat("</", tag->Name, ">"));
    last_opened_ = tag->Name;
    if (ContainsNoCase(tag->Name, "Item")) in_item_ = true;
  }
}

void SyncMLDecoder::CloseCData() {
  if (!cdata_) return;
  xml_ += Concat("<![CDATA[", StringReplaceAll(*cdata_, "]]>", "]]]]><![CDATA[>"), "]]>");
  cdata_.reset();
}

void SyncMLDecoder::End(SyncMLWbxmlPage& page) {
  CloseCData();
  if (closings_.empty()) return;
  const std::string closing = std::move(closings_.back());
  closings_.pop_back();
  xml_ += closing;
  if (ContainsNoCase(closing, "/Item")) in_item_ = false;
  if (EqualsNoCase(closing, "</DevInf>")) page = SyncMLWbxmlPage::SyncML;
}

void SyncMLDecoder::Text(std::string_view text) {
  const bool textual_item =
      EqualsNoCase(last_opened_, "Data") && in_item_ && (last_type_.empty() || StartsWithNoCase(last_type_, "text/"));
  if (textual_item && !cdata_) cdata_.emplace();
  if (cdata_) {
    *cdata_ += text;
  } else {
    xml_ += EscapeReservedXmlCharacters(text);
  }
  if (EqualsNoCase(last_opened_, "VerDTD") && (text == "1.1" || text == "1.2")) version_ = text;
  if (EqualsNoCase(last_opened_, "Type")) last_type_ = text;
}

// Device information travels as a document of its own in the opaque data of an item; it is unfolded in place. Any
// other text that happens to look like one stays text.
bool SyncMLDecoder::Opaque(WbxmlReader& reader, SyncMLWbxmlPage& page, int depth) {
  const auto data = reader.Opaque();
  if (!data) return false;
  const bool may_hold_document = depth < kMaxEmbeddedDocuments && EqualsNoCase(last_opened_, "Data");
  if (may_hold_document && data->size() > 4 && static_cast<std::uint8_t>((*data)[3]) == kWbxmlCharsetUtf8) {
    WbxmlReader embedded(*data);
    const auto header = ReadHeader(embedded);
    WbxmlReader peek = embedded;
    if (header && peek.Byte() == kDevInfWithContent) {
      const std::string_view outer_table = std::exchange(string_table_, header->StringTable);
      const bool decoded = Decode(embedded, SyncMLWbxmlPage::DevInf, depth + 1);
      string_table_ = outer_table;
      page = SyncMLWbxmlPage::SyncML;
      return decoded;
    }
  }
  Text(*data);
  return true;
}

std::optional<std::string_view> SyncMLDecoder::StringAt(std::uint32_t offset) const {
  if (offset >= string_table_.size()) return std::nullopt;
  const std::string_view rest = string_table_.substr(offset);
  return rest.substr(0, rest.find('\0'));
}

}  // namespace

std::optional<SyncMLDecoded> ConvertWBXML_To_XML(std::string_view wbxml) {
  DebugLogByLevel(kConversionLogLevel, "START Conversion of WBXML to XML...\n");
  WbxmlReader reader(wbxml);
  const auto header = ReadHeader(reader);
  if (!header) return std::nullopt;

  SyncMLDecoder decoder(header->SyncMLVersion, header->StringTable);
  if (!decoder.Decode(reader, SyncMLWbxmlPage::SyncML)) {
    DebugLog("FINISH Conversion WBXML to XML. FAILED!\n");
    return std::nullopt;
  }
  DebugLogByLevel(kConversionLogLevel, "FINISH Conversion of WBXML to XML. SUCCESS!\n");
  return SyncMLDecoded{decoder.TakeXml(), header->WbxmlVersion, header->SyncMLVersion};
}

}  // namespace ombrelin
