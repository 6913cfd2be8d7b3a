// Whether a mailbox may use a service at all, whatever its password.
#pragma once

#include <string_view>

namespace ombrelin {

/// False when the postoffice is unknown or switched off or, with "Check Service Access" on, when the postoffice's or
/// the mailbox's option named after the service ("HTTPMail", "ActiveSync") is 0. Throws when a provider fails.
bool HasAccessToService(std::string_view postoffice, std::string_view mailbox, std::string_view service);

}  // namespace ombrelin
