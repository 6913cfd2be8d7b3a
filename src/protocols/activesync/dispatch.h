// From a decoded request to its command.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

/// Checks the policy key and runs the command, or makes the response a refusal. Gives the command's result, and passes
/// on what it throws.
HandlerResult AS_MsgPOST(AS_HTTPResponse& response);

}  // namespace ombrelin
