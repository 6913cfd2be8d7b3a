// Ping: a device asks to be told when one of its folders changes.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

HandlerResult AS_Cmd_Ping(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
