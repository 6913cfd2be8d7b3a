// Provision: a device fetches and acknowledges the security policy, and is told when it is to be wiped.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

HandlerResult AS_Cmd_Provision(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
