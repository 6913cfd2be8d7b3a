/*
 * Decides whether a GET or HEAD can be answered without content, and builds that answer.
 */
#include "protocols/dav/framework/conditional_get.h"

#include "foundation/dates.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

inline constexpr std::string_view kHttpNotModified = "HTTP/1.1 304 Not Modified\r\n";

// Drops the weak mark, so W/"5" and "5" compare equal.
std::string_view StrongForm(std::string_view tag) {
  tag = Trim(tag);
  return tag.starts_with("W/") ? tag.substr(2) : tag;
}

}  // namespace

bool ClientHasVersion(const MESSAGECOMMANDPACK& command, std::string_view entity_tag,
                      std::optional<FileTime> modified) {
  if (const auto tags = command.Header("If-None-Match")) {
    if (Trim(*tags) == "*") return true;
    // An item without a tag can match only "*".
    if (entity_tag.empty()) return false;
    for (const std::string_view tag : SplitDelimitedString(*tags, ',')) {
      if (StrongForm(tag) == StrongForm(entity_tag)) return true;
    }
    // A tag header that matches nothing settles it; the date is not consulted.
    return false;
  }
  const auto since = command.Header("If-Modified-Since");
  const auto date = since ? HTTPDateToFileTime(*since) : std::nullopt;
  // HTTP dates hold whole seconds, so both sides are cut to them: a change at 10.7 s still matches
  // a date of 10 s.
  return date && modified && modified->Ticks / kTicksPerSecond <= date->Ticks / kTicksPerSecond;
}

HttpResponse NotModifiedResponse(const MESSAGECOMMANDPACK& command, std::string_view entity_tag) {
  HttpResponse response(kHttpNotModified);
  response.StandardHeaders(command).ConnectionClose();
  if (!entity_tag.empty()) response.Header("ETag", entity_tag);
  return response.ContentLength(0);
}

}  // namespace ombrelin
