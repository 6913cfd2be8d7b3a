// Any bytes as an ActiveSync body. What decodes must also be safe to parse, to search and to encode again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/wbxml/activesync_codec.h"
#include "formats/wbxml/tag_scanner.h"
#include "foundation/xml_document.h"
#include "platform/process.h"

using namespace ombrelin;

namespace {

// Whatever the bytes are, as an element's text they come out as they went in.
void CheckTextStaysText(std::string_view bytes) {
  std::string document("\x03\x01\x6A\x00\x00\x15\x50", 7);
  AppendWbxmlOpaque(document, bytes);
  document += static_cast<char>(kWbxmlEnd);
  const auto xml = WBXML_To_XML(document);
  if (!xml || FindElementBytes(*xml, "MIME") != bytes || FindElementBytes(*xml, "Status")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetOutputHook([](OutputChannel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckTextStaysText(bytes);
  XML_To_WBXML(bytes, {}, "AirSync");
  if (const auto xml = WBXML_To_XML(bytes)) {
    XmlDocument::Parse(*xml);
    XML_To_WBXML(*xml, {}, "AirSync");
  }
  return 0;
}
