#include "protocols/activesync/body_writer.h"

#include "foundation/strings.h"
#include "foundation/xml_text.h"

namespace ombrelin {

bool AS_WriteProp(AS_Writer& xml, std::string_view tag, std::string_view text, PropOptions options) {
  if (options.ValidateUtf8 && !StringIsValidASCII(text)) {
    options.ValidateUtf8 = false;
    return AS_WriteProp(xml, tag, UTF8_Validate(text), options);
  }
  if (!text.empty()) {
    xml.CDataElement(tag, text);
  } else if (options.IncludeEmpty) {
    xml.Open(tag).Close();
  }
  return !text.empty() || options.IncludeEmpty;
}

}  // namespace ombrelin
