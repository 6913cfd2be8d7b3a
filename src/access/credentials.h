// Who is asking: the check of Basic, Digest and Bearer credentials.
#pragma once

#include <string_view>

#include "http/request_record.h"

namespace ombrelin {

// The services that a mailbox can be barred from.
inline constexpr std::string_view kHTTPMailService = "HTTPMail";
inline constexpr std::string_view kActiveSyncService = "ActiveSync";

/// Checks `credentials` (a scheme word, a blank and the data) for `service`: the client's address
/// against the abuse register, then the password, the right to the service, and the country.
///
/// Granted fills the record's Mailbox, Postoffice, TargetMailbox and Country; any other result
/// leaves it without a mailbox. AuthScheme and AuthState are set either way. A refusal is logged
/// and counted in the abuse register here, so callers do neither.
[[nodiscard]] AuthResult ValidateCredential(std::string_view credentials, MESSAGECOMMANDPACK& command,
                                            std::string_view service);

}  // namespace ombrelin
