#include "protocols/activesync/items/plain_body.h"

#include "foundation/strings.h"

namespace ombrelin {

void AS_WritePlainBody(AS_Writer& xml, std::string_view page, std::string_view text) {
  AS_WriteProp(xml, Concat(page, ":Body"), text);
  const auto nest = xml.Nest("AirSyncBase:Body");
  xml.Element("AirSyncBase:Type", 1);
  xml.Element("AirSyncBase:EstimatedDataSize", text.size());
  AS_WriteProp(xml, "AirSyncBase:Data", text);
}

PlainBodyText AS_FindPlainBody(XmlNode data) {
  const XmlNode body = data.Child("Body");
  if (body.Child("Data")) return {body, "Data"};
  return {data, "Body"};
}

}  // namespace ombrelin
