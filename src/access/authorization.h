// The decision whether a request may go on: who is asking, for what, and with which rights.
#pragma once

#include "http/request_attributes.h"
#include "http/request_record.h"

namespace ombrelin {

/// Checks the "Authorization:" header, if there is one, and then the caller's rights on what the URL addresses.
///
/// Granted fills the record's names, its Resource with an access level, and its Grant. After Refused the record may
/// still name the caller, for the logs and the challenge, but has no access level. `attributes` are parsed anew for
/// the caller.
[[nodiscard]] AuthResult GetResourceAuthorization(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
