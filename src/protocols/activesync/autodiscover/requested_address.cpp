#include "protocols/activesync/autodiscover/requested_address.h"

#include <algorithm>

#include "foundation/strings.h"
#include "platform/ascii.h"
#include "platform/paths.h"

namespace ombrelin {

bool IsPlainDomain(std::string_view domain) {
  const auto is_allowed = [](char c) { return IsLetter(c) || IsDigit(c) || IsEightBit(c) || Contains("-_.", {&c, 1}); };
  return IsPlainName(domain) && std::ranges::all_of(domain, is_allowed);
}

}  // namespace ombrelin
