// Settings: a device reads the account's addresses, and reads and sets its out-of-office reply.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

/// Device information, device passwords and rights management are accepted, but neither kept nor answered.
HandlerResult AS_Cmd_Settings(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
