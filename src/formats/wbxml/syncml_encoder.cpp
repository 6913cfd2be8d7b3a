// XML to WBXML for SyncML answers, walking the text tag by tag as the ActiveSync encoder does.
#include <algorithm>
#include <string>

#include "formats/wbxml/syncml_code_pages.h"
#include "formats/wbxml/tag_scanner.h"
#include "foundation/debug_log.h"
#include "foundation/xml_text.h"

namespace ombrelin {
namespace {

constexpr int kConversionLogLevel = 3;
constexpr std::size_t kInitialBufferSize = 1024;
constexpr std::string_view kSyncML11PublicId = "\x9F\x53";
constexpr std::string_view kSyncML12PublicId = "\xA4\x01";
constexpr std::string_view kDevInf11PublicId = "\x9F\x54";
constexpr std::string_view kDevInf12PublicId = "\xA4\x03";

constexpr std::size_t kMaxVerDTDLength = 8;

void AppendHeader(std::string& document, std::string_view wbxml_version, std::string_view public_id) {
  AppendByte(document, GetWBXMLVersionHex(wbxml_version));
  document += public_id;
  AppendByte(document, kWbxmlCharsetUtf8);
  AppendByte(document, 0x00);
}

/// How a walk writes what it meets.
struct EncodingState {
  std::string_view WbxmlVersion;
  std::string_view SyncMLVersion;
  bool OpaqueTexts = false;
  bool DevInfMode = false;
  SyncMLWbxmlPage Page = SyncMLWbxmlPage::SyncML;
  /// The document a message carries its device information in; empty until it has been folded in.
  std::string_view DevInfText{};
  bool DevInfFolded = false;
  /// Whether this walk is of a device-information document itself.
  bool IsDevInfBody = false;
};

std::optional<SyncMLWbxmlToken> LookUp(std::string_view name, EncodingState& state, bool has_content) {
  if (auto token = GetWBXMLByte(name, state.SyncMLVersion, state.DevInfMode, has_content)) return token;
  if (!state.DevInfMode) return std::nullopt;
  state.DevInfMode = false;
  return GetWBXMLByte(name, state.SyncMLVersion, false, has_content);
}

void AppendText(std::string& document, const ScannedTag& tag, const EncodingState& state) {
  if (tag.Text.empty()) return;
  // What a text says, not how XML spells it; opaque data is already what it says.
  if (tag.TextIsCData) return AppendWbxmlOpaque(document, tag.Text);
  const std::string text = UnescapeReservedXmlCharacters(tag.Text);
  if (state.OpaqueTexts) return AppendWbxmlOpaque(document, text);
  AppendWbxmlString(document, text);
}

std::string_view DevInfPublicId(std::string_view devinf) {
  const std::string verdtd = FindElementBytes(devinf, "VerDTD").value_or("").substr(0, kMaxVerDTDLength);
  if (verdtd == "1.1") return kDevInf11PublicId;
  if (verdtd == "1.2") return kDevInf12PublicId;
  return {};
}

void Walk(std::string_view xml, std::string& document, EncodingState& state);

// A message's device information goes as one opaque document, the first time that a tag of its page is met.
void FoldDevInf(std::string& document, EncodingState& state) {
  state.DevInfFolded = true;
  const std::string body =
      ConvertDevInfXML_To_WBXML(state.DevInfText, state.WbxmlVersion, state.OpaqueTexts, /*devinf_mode=*/true);
  std::string embedded;
  const std::string_view public_id = DevInfPublicId(state.DevInfText);
  AppendHeader(embedded, state.WbxmlVersion, public_id);
  embedded += body;
  AppendWbxmlOpaque(document, embedded);
  state.Page = SyncMLWbxmlPage::DevInf;
}

void Walk(std::string_view xml, std::string& document, EncodingState& state) {
  TagScanner scanner(xml);
  while (const auto tag = scanner.Next()) {
    if (tag->Type == ScannedTag::Kind::End) {
      AppendByte(document, kWbxmlEnd);
      continue;
    }
    const bool has_content = tag->Type == ScannedTag::Kind::Start;
    const auto token = LookUp(tag->Name, state, has_content);
    // An element that no table holds goes with all it holds, so that no end closes its parent.
    if (!token) {
      if (has_content) scanner.SkipElement();
      continue;
    }
    if (token->Page == SyncMLWbxmlPage::DevInf && !state.IsDevInfBody) {
      if (!state.DevInfFolded && !state.DevInfText.empty()) FoldDevInf(document, state);
      if (has_content) scanner.SkipElement();
      continue;
    }
    if (token->Page != state.Page && token->Page != SyncMLWbxmlPage::DevInf) {
      AppendByte(document, kWbxmlSwitchPage);
      AppendByte(document, token->Page);
    }
    state.Page = token->Page;
    AppendByte(document, token->Tag);
    AppendText(document, *tag, state);
  }
}

/// From the first "<DevInf" to the first "</DevInf>" after it.
std::string_view DevInfTextOf(std::string_view xml) {
  const std::size_t start = xml.find("<DevInf");
  if (start == std::string_view::npos) return {};
  constexpr std::string_view kClosing = "</DevInf>";
  const std::size_t end = xml.find(kClosing, start);
  return end == std::string_view::npos ? std::string_view{} : xml.substr(start, end + kClosing.size() - start);
}

}  // namespace

std::string SYNCML_ConvertXML_To_WBXML(std::string_view xml, std::string_view wbxml_version,
                                       std::string_view syncml_version, bool opaque_texts) {
  DebugLogByLevel(kConversionLogLevel, "START Conversion of XML to WBXML...\n");
  std::string document;
  document.reserve(std::max(kInitialBufferSize, xml.size()));
  AppendHeader(document, wbxml_version, syncml_version == "1.2" ? kSyncML12PublicId : kSyncML11PublicId);
  EncodingState state{.WbxmlVersion = wbxml_version,
                      .SyncMLVersion = syncml_version == "1.2" ? "1.2" : "1.1",
                      .OpaqueTexts = opaque_texts,
                      .DevInfText = DevInfTextOf(xml)};
  Walk(xml, document, state);
  DebugLogByLevel(kConversionLogLevel, "FINISH Conversion of XML to WBXML. SUCCESS!\n");
  return document;
}

std::string ConvertDevInfXML_To_WBXML(std::string_view xml, std::string_view wbxml_version, bool opaque_texts,
                                      bool devinf_mode) {
  std::string body;
  const std::string verdtd = FindElementBytes(xml, "VerDTD").value_or("1.1");
  EncodingState state{.WbxmlVersion = wbxml_version,
                      .SyncMLVersion = verdtd == "1.2" ? "1.2" : "1.1",
                      .OpaqueTexts = opaque_texts,
                      .DevInfMode = devinf_mode,
                      .Page = SyncMLWbxmlPage::DevInf,
                      .IsDevInfBody = true};
  Walk(xml, body, state);
  return body;
}

}  // namespace ombrelin
