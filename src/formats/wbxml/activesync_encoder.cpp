#include "formats/wbxml/activesync_codec.h"
#include "formats/wbxml/tag_scanner.h"
#include "foundation/printf.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

constexpr std::size_t kSmallBufferSize = 2048;
constexpr char kUnknownPublicId = 0x01;
constexpr char kNoStringTable = 0x00;

void WarnOfUnknownTag(std::string_view qualified_name) {
  const std::string_view name = qualified_name.substr(qualified_name.find(':') + 1);
  WriteStandardOutput(Printf("Warning: unable to translate to XML token to XML: %s\n", name));
}

}  // namespace

AS_CodePage AS_PageSet::PageOf(std::string_view name) const {
  const auto found = pages_.find(name);
  return found == pages_.end() ? AS_CodePage::AirSync : found->second;
}

std::optional<WbxmlToken> GetWBXMLByte(const AS_PageSet& page_set, std::string_view default_namespace,
                                       std::string_view qualified_name) {
  const std::size_t colon = qualified_name.find(':');
  const bool prefixed = colon != std::string_view::npos;
  const std::string_view prefix = prefixed && colon > 0 ? qualified_name.substr(0, colon) : default_namespace;
  if (prefixed && colon > 0 && !page_set.Entries().contains(prefix)) return std::nullopt;
  const AS_CodePage page = page_set.PageOf(prefix);
  const WbxmlTagTable* table = ActiveSyncCodePages().GetCodePage(page);
  if (table == nullptr) return std::nullopt;
  const auto tag = table->GetWBXMLTagVal(prefixed ? qualified_name.substr(colon + 1) : qualified_name);
  if (!tag) return std::nullopt;
  return WbxmlToken{page, *tag};
}

std::string XML_To_WBXML(std::string_view xml, const AS_PageSet& page_set, std::string_view default_namespace,
                         const WbxmlEncoding& encoding) {
  std::string document;
  document.reserve(encoding.LargeMemory ? xml.size() : kSmallBufferSize);
  AppendByte(document, GetWBXMLVersionHex(encoding.Version));
  AppendByte(document, kUnknownPublicId);
  AppendByte(document, kWbxmlCharsetUtf8);
  AppendByte(document, kNoStringTable);

  AS_CodePage page = AS_CodePage::AirSync;
  TagScanner scanner(xml);
  while (const auto tag = scanner.Next()) {
    if (tag->Type == ScannedTag::Kind::End) {
      AppendByte(document, kWbxmlEnd);
      continue;
    }
    const bool has_content = tag->Type == ScannedTag::Kind::Start;
    const auto token = GetWBXMLByte(page_set, default_namespace, tag->Name);
    // What the client's version does not know is left out: the writers may write every version's words.
    const bool foreign =
        token && encoding.ClientVersion && !TagIsInVersion(token->Page, token->Tag, *encoding.ClientVersion);
    if (!token || foreign) {
      if (!token) WarnOfUnknownTag(tag->Name);
      if (has_content) scanner.SkipElement();
      continue;
    }
    if (token->Page != page) {
      page = token->Page;
      AppendByte(document, kWbxmlSwitchPage);
      AppendByte(document, page);
    }
    AppendByte(document, has_content ? token->Tag | kWbxmlContentFlag : token->Tag);
    if (tag->Text.empty()) continue;
    if (encoding.Opaque) {
      AppendWbxmlOpaque(document, tag->Text);
    } else {
      AppendWbxmlString(document, tag->Text);
    }
  }
  return document;
}

}  // namespace ombrelin
