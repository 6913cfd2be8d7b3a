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

std::string HrefBelow(std::string_view collection_href, std::string_view name) {
  // Each segment is escaped on its own, so the two halves are escaped apart as they would be together.
  if (collection_href.ends_with('/')) collection_href.remove_suffix(1);
  return Concat(collection_href, HrefOf(name));
}

}  // namespace ombrelin
