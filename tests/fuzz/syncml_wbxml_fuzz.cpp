// Any bytes as a SyncML message in WBXML. What decodes must parse, or be refused as XML, and encode again; any text
// that an encoded answer carries comes back as it went.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/wbxml/syncml_codec.h"
#include "foundation/xml_document.h"
#include "foundation/xml_text.h"
#include "platform/process.h"

using namespace ombrelin;

namespace {

void CheckTextStaysText(std::string_view bytes) {
  // SyncML 1.2 with a LocURI, its text as an inline string or opaque data.
  // Clients send UTF-8; the XML reader has its own rules for what is not.
  std::string text = UTF8_Validate(bytes);
  std::erase(text, '\0');
  for (const bool opaque : {false, true}) {
    std::string xml = "<SyncML><LocURI>";
    for (const char c : text) {
      if (c == '&') {
        xml += "&amp;";
      } else if (c == '<') {
        xml += "&lt;";
      } else {
        xml += c;
      }
    }
    xml += "</LocURI></SyncML>";
    const auto decoded = ConvertWBXML_To_XML(SYNCML_ConvertXML_To_WBXML(xml, "1.2", "1.2", opaque));
    if (!decoded) std::abort();
    const auto document = XmlDocument::Parse(decoded->Xml);
    if (!document || document->Root().ChildText("LocURI") != text) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetOutputHook([](OutputChannel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckTextStaysText(bytes);
  SYNCML_ConvertXML_To_WBXML(bytes, "1.2", "1.2");
  if (const auto decoded = ConvertWBXML_To_XML(bytes)) {
    XmlDocument::Parse(decoded->Xml);
    SYNCML_ConvertXML_To_WBXML(decoded->Xml, decoded->WbxmlVersion, decoded->SyncMLVersion);
  }
  return 0;
}
