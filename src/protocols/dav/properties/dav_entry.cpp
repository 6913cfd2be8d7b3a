#include "protocols/dav/properties/dav_entry.h"

#include "foundation/strings.h"
#include "foundation/url_coding.h"
#include "http/url_scheme.h"

namespace ombrelin {

std::string HrefOf(std::string_view path) {
  std::string href;
  for (const std::string_view segment : SplitDelimitedString(path, '/')) {
    if (segment.empty()) continue;
    href += "/" + EncodeDataInURLAsHexChars(segment);
  }
  if (href.empty() || path.ends_with('/')) href += "/";
  return EncodeSpecialURLCharacters(StringReplaceAll(href, "%40", "@"));
}

}  // namespace ombrelin
