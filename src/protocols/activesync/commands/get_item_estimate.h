// GetItemEstimate: how many changes a Sync of each collection would bring now. It changes no state.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

HandlerResult AS_Cmd_GetEstimate(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
