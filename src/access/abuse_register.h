// The process's register of failed logins by client address. It works only while "Abuse Detection Status" is 1.
// Any thread may call.
#pragma once

#include <string_view>

namespace ombrelin {

enum class AbuseResult {
  Exempt = 0,    ///< The address is empty or white-listed.
  Recorded = 1,  ///< Also the answer while the register is off.
  Blocked = 2,   ///< Recorded, and the address has reached the threshold.
};

/// Counts a failed login. `context` names the service, such as "[HTTP]". Writes a system message for a blocked
/// address and an audit entry otherwise. `password_digest` (see `KeyedDigest`) is empty where no password was sent.
AbuseResult AbuseRegister_AddEntry(std::string_view address, std::string_view context, std::string_view user,
                                   std::string_view postoffice, std::string_view password_digest = {});

/// Whether the address is to be refused before its password is looked at. Asking does not prolong the block.
bool AbuseRegister_IsBlocked(std::string_view address);

/// Carries out "ABUSE-UNBLOCKIP", "ABUSE-BLOCKIP" or "ABUSE-WRITE". The action and its argument are the second and
/// third of the tab-separated items. False when the action is unknown or had no effect.
bool ProcessAbuseCommand(std::string_view parameters);

}  // namespace ombrelin
