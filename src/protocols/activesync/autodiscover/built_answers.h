// The Autodiscover answers that are worked out from the server's settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocols/activesync/autodiscover/requested_address.h"

namespace ombrelin {

enum class AutodiscoverError { InvalidRequest = 600, NotServed = 601 };

std::string AutoDiscover_Error(AutodiscoverError error);

/// The "https" URL of a service for an address of `domain`: the host as the reporting mode makes it, then the port
/// when one is set, then `path`. Nothing when the host needs a domain that is no plain name.
std::optional<std::string> AutoDiscover_GetSecureServiceURL(std::string_view domain, std::string_view path);

/// The IMAP, POP3 and SMTP settings. Without an address, the frame alone.
std::string AutoDiscover_outlook(const std::optional<RequestedAddress>& address);

/// The ActiveSync URL. Without an address, the frame alone.
std::string AutoDiscover_mobilesync(const std::optional<RequestedAddress>& address);

}  // namespace ombrelin
