// The Autodiscover answers that are worked out from the server's settings.
#pragma once

#include <optional>
#include <string>

#include "protocols/activesync/autodiscover/requested_address.h"

namespace ombrelin {

enum class AutodiscoverError { InvalidRequest = 600, NotServed = 601 };

std::string AutoDiscover_Error(AutodiscoverError error);

/// The IMAP, POP3 and SMTP settings. Without an address, the frame alone.
std::string AutoDiscover_outlook(const std::optional<RequestedAddress>& address);

/// The ActiveSync URL. Without an address, the frame alone.
std::string AutoDiscover_mobilesync(const std::optional<RequestedAddress>& address);

}  // namespace ombrelin
