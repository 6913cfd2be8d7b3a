/*
 * Compares an address with the white-list entries in the registry, part by part. A colon in the
 * address selects the IPv6 comparison, otherwise the IPv4 one is used, and an entry of the other
 * family does not match. IsWhitelisted does not look at the status switch; that is a separate
 * question for callers.
 */
#include "access/ip_white_list.h"

#include <algorithm>
#include <vector>

#include "foundation/debug_log.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/registry.h"

namespace ombrelin {
namespace {

constexpr size_t kIPv6GroupCount = 8;
constexpr std::string_view kAnyPart = "*";

bool MatchesIPv4(std::string_view entry, std::string_view address) {
  return std::ranges::equal(SplitDelimitedString(entry, '.'), SplitDelimitedString(address, '.'),
                            [](auto wanted, auto part) { return wanted == kAnyPart || wanted == part; });
}

/// The groups, with zeros for "::". There are eight unless the text is no IPv6 address.
std::vector<std::string_view> IPv6Groups(std::string_view text) {
  const auto halves = SplitOnce(text, "::");
  if (!halves) return SplitDelimitedString(text, ':');

  // "2001:db8::1" has two groups before the gap and one after it, so five zeros go between them.
  auto groups = SplitDelimitedString(halves->first, ':');
  const auto tail = SplitDelimitedString(halves->second, ':');
  while (groups.size() + tail.size() < kIPv6GroupCount) groups.emplace_back("0");
  groups.insert(groups.end(), tail.begin(), tail.end());
  return groups;
}

bool MatchesIPv6(std::string_view entry, std::string_view address) {
  const auto groups = IPv6Groups(address);
  return groups.size() == kIPv6GroupCount && std::ranges::equal(IPv6Groups(entry), groups, [](auto wanted, auto group) {
           // Groups compare as numbers, so "0DB8" equals "db8". An address group that is not
           // hexadecimal fails even against "*".
           const auto number = ParseInteger(group, 16);
           return number && (wanted == kAnyPart || ParseInteger(wanted, 16) == number);
         });
}

}  // namespace

bool IPWhiteListingStatus() { return GetRegistryWord("Connectors\\SMTP", "IP White Listing Status") == 1U; }

bool IsWhitelisted(std::string_view address) {
  const auto matches = Contains(address, ":") ? MatchesIPv6 : MatchesIPv4;
  const auto entries = ListRegistryValues(Hive::LocalMachine, "Connectors\\SMTP\\White List");
  if (std::ranges::none_of(entries, [&](const std::string& entry) { return matches(entry, address); })) return false;

  DebugLog("TQ-I0092: %s is registered in the system whitelist and was therefore excluded from checking\n", address);
  return true;
}

}  // namespace ombrelin
