/*
 * Reads item names from request URIs or entity tags, builds principal URLs and strips absolute
 * URLs down to their paths.
 */
#include "protocols/dav/framework/item_urls.h"

#include "foundation/strings.h"
#include "platform/paths.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxItemIdLength = 63;

/// An entity tag is an item's id, "-" and a stamp, in double quotes.
std::string ItemIdOfTag(std::string_view tag) {
  const std::string_view text = FindAfterSubString(tag, "\"").value_or("");
  // The last hyphen divides id from stamp, so an id may hold hyphens itself: "a-b-7" in quotes
  // gives "a-b". A tag without a quote or hyphen gives an empty id.
  const size_t hyphen = text.rfind('-');
  return hyphen == npos ? "" : std::string(text.substr(0, hyphen));
}

}  // namespace

std::string GetUserPrincipalURLFromUserAccess(std::string_view user) { return Concat(kPrincipalsRoot, user, "/"); }

std::optional<std::string> DAV_GetFileNameFromRequest(const MESSAGECOMMANDPACK& command) {
  std::string name = DecodeURLSegment(GetFileNameFromPath(TerminateAtChar(command.RequestURI, '?')));
  if (name.empty()) name = ItemIdOfTag(command.Header("If-Match").value_or(""));
  if (name.empty() || name.size() > kMaxItemIdLength) return std::nullopt;
  return name;
}

std::string_view WithoutSchemeAndHost(std::string_view uri) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (!StartsWithNoCase(uri, scheme)) continue;
    const size_t path = uri.find('/', scheme.size());
    return path == npos ? std::string_view() : uri.substr(path);
  }
  return uri;
}

}  // namespace ombrelin
