#include "protocols/dav/properties/dav_entry.h"

#include <algorithm>

#include "foundation/url_coding.h"

namespace ombrelin {

namespace {

// Each segment is escaped on its own, keeping the "@" of a login, and empty ones are dropped; a path that leaves none,
// or ends with "/", ends with one. What the escapes leave holds none of the characters that
// EncodeSpecialURLCharacters changes.
void AppendHref(std::string& href, std::string_view path) {
  const size_t start = href.size();
  const bool ends_with_slash = path.ends_with('/');
  while (!path.empty()) {
    const std::string_view segment = path.substr(0, path.find('/'));
    path.remove_prefix(std::min(path.size(), segment.size() + 1));
    if (segment.empty()) continue;
    href += '/';
    AppendDataInURLAsHexChars(href, segment, true);
  }
  if (href.size() == start || ends_with_slash) href += '/';
}

}  // namespace

std::string HrefOf(std::string_view path) {
  std::string href;
  href.reserve(path.size() + 2);
  AppendHref(href, path);
  return href;
}

std::string HrefBelow(std::string_view collection_href, std::string_view name) {
  if (collection_href.ends_with('/')) collection_href.remove_suffix(1);
  std::string href;
  href.reserve(collection_href.size() + name.size() + 2);
  href += collection_href;
  AppendHref(href, name);
  return href;
}

}  // namespace ombrelin
