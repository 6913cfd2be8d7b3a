// Where each mailbox has been logged in to from, and the notice that its owner gets about a new place.
#pragma once

#include <string_view>

namespace ombrelin {

/// Records a login, when "Audit IPAddresses" and the postoffice's "LocationReportingMode" ask for it. `access` names
/// the service, such as "Login-HTTP". True for the first login from that address (or country): the mailbox then gets
/// a notice and the administrator a system message. Fails silently. Any thread may call.
bool RecordClientAccess(std::string_view country, std::string_view client_address, std::string_view postoffice,
                        std::string_view user, std::string_view access);

}  // namespace ombrelin
