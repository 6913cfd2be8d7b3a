#include "http/autodiscover_schema.h"

#include "foundation/strings.h"
#include "foundation/xml_document.h"

namespace ombrelin {

AutodiscoverSchema AutoDiscover_GetAcceptableSchema(std::string_view request) {
  const auto document = XmlDocument::Parse(request);
  if (!document) return AutodiscoverSchema::Other;
  const std::string schema = document->Select("Autodiscover/Request/AcceptableResponseSchema").Text();
  if (EqualsNoCase(Trim(schema), kOutlookResponseSchema)) return AutodiscoverSchema::Outlook;
  if (EqualsNoCase(Trim(schema), kMobileSyncResponseSchema)) return AutodiscoverSchema::MobileSync;
  return AutodiscoverSchema::Other;
}

}  // namespace ombrelin
