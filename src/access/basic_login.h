// Basic authentication.
#pragma once

#include <string_view>

#include "access/login_attempt.h"

namespace ombrelin {

/// Checks "Basic" and the base64 text of user ":" password, by the cache or else by the provider.
///
/// The user is "mailbox@postoffice", "postoffice/mailbox", "postoffice\mailbox" or a mailbox of the default postoffice,
/// and a mail domain may stand for its postoffice. Where impersonation is allowed, the mailbox "al|jo" logs in as al to
/// work on jo's store, which takes a full share of jo's whole mailbox.
LoginAttempt CheckBasicCredentials(std::string_view credentials, std::string_view service);

}  // namespace ombrelin
