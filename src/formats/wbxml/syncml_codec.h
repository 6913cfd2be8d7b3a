// SyncML messages between WBXML and XML text, with the SyncML, MetInf and DevInf vocabularies of SyncML 1.1 and 1.2.
// A device-information document travels inside a message as a WBXML document of its own, in opaque data: the
// decoder unfolds it in place and the encoder folds it. Every function may be called from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The code pages: SyncML and MetInf are switched to; DevInf is the page of an embedded device-information document.
enum class SyncMLWbxmlPage : std::uint8_t { SyncML = 0, MetInf = 1, DevInf = 74 };

struct SyncMLWbxmlToken {
  SyncMLWbxmlPage Page = SyncMLWbxmlPage::SyncML;
  std::uint8_t Tag = 0;
};

/// A decoded request, and the two versions that its answer is encoded with.
struct SyncMLDecoded {
  std::string Xml;            ///< without a declaration
  std::string WbxmlVersion;   ///< "1.0" to "1.3"
  std::string SyncMLVersion;  ///< "1.1" or "1.2"
};

/// Decodes a message. Texts come out escaped, and the data of a textual item in CDATA; string-table references are
/// resolved. Nothing when the input is cut short or a length overruns it.
std::optional<SyncMLDecoded> ConvertWBXML_To_XML(std::string_view wbxml);

/// Encodes a response with the versions of its request. Texts are unescaped; `opaque_texts` sends them as opaque
/// data.
std::string SYNCML_ConvertXML_To_WBXML(std::string_view xml, std::string_view wbxml_version,
                                       std::string_view syncml_version, bool opaque_texts = false);

/// The body (no header) of a `DevInf` element's document.
std::string ConvertDevInfXML_To_WBXML(std::string_view xml, std::string_view wbxml_version, bool opaque_texts,
                                      bool devinf_mode);

/// The token of a tag, in device-information mode only among the DevInf pages.
std::optional<SyncMLWbxmlToken> GetWBXMLByte(std::string_view name, std::string_view version, bool devinf_mode,
                                             bool has_content);

/// The name of a token as read, and whether it came from the empty-element table.
struct SyncMLWbxmlTag {
  std::string_view Name;
  bool Empty = false;
};
std::optional<SyncMLWbxmlTag> GetWBXMLTagNameFromByte(std::uint8_t token, std::string_view version,
                                                      SyncMLWbxmlPage page);

}  // namespace ombrelin
