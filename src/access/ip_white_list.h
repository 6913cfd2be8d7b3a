// The server's IP white-list: addresses that are never taken for abusers.
#pragma once

#include <string_view>

namespace ombrelin {

/// Whether "IP White Listing Status" is on.
bool IPWhiteListingStatus();

/// Whether an entry of the list matches the IPv4 or IPv6 address. In an entry, "*" stands for one whole part.
bool IsWhitelisted(std::string_view address);

}  // namespace ombrelin
