// Sync: the device's changes to its folders go in, the server's come back, and without any it may wait for some.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

HandlerResult AS_Cmd_Sync(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
