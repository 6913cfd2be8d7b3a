#include "protocols/dav/httpmail/body_hrefs.h"

#include "foundation/strings.h"
#include "http/url_scheme.h"
#include "protocols/dav/framework/client_names.h"

namespace ombrelin {
namespace {

constexpr size_t kMaxMessageId = 63;

}  // namespace

std::vector<BodyHref> GetBodyHrefs(std::string_view body) {
  std::vector<BodyHref> hrefs;
  while (const auto href = GetTaggedString(body, "<D:href>", "</D:href>")) {
    body = href->Rest;
    const std::string_view text = href->Value;
    const size_t slash = text.find_last_of('/');
    std::string name = DecodeURLSegment(slash == npos ? text : text.substr(slash + 1));
    const bool is_valid = name.size() <= kMaxMessageId && IsClientItemId(name);
    hrefs.push_back({std::move(name), is_valid});
  }
  return hrefs;
}

std::optional<int> GetRequestedReadFlag(std::string_view body) {
  const auto read = GetTaggedString(body, "<hm:read>", "</hm:read>");
  if (!read) return std::nullopt;
  return ToInt(read->Value);
}

}  // namespace ombrelin
