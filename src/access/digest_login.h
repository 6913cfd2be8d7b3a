// Digest authentication (RFC 2617).
#pragma once

#include <string>
#include <string_view>

#include "access/login_attempt.h"

namespace ombrelin {

/// A nonce for a challenge. It is signed rather than remembered, and is good in this process for "Digest Nonce
/// TimeOut". It may be used more than once, since no qop is offered and clients therefore count nothing.
std::string GetMD5TimeStamp_Nonce();

/// Checks "Digest" and its parameters against the method, the URI and, for "auth-int", the body of this very request.
LoginAttempt CheckDigestCredentials(std::string_view credentials, const MESSAGECOMMANDPACK& command,
                                    std::string_view service);

}  // namespace ombrelin
