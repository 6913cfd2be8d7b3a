// Which countries a mailbox may be logged in to from.
#pragma once

#include <string_view>

namespace ombrelin {

/// False when "Validate Country" is on and the black and white lists that hold for this mailbox and service (such as
/// "Login-HTTP") refuse the two-letter code. An empty code is permitted. Throws when the option provider fails.
bool IsCountryPermitted(std::string_view country, std::string_view postoffice, std::string_view mailbox,
                        std::string_view service);

}  // namespace ombrelin
