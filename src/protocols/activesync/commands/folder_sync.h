// FolderSync: a device is told of the mailbox's folders, and later of those that have come and gone.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

HandlerResult AS_Cmd_FolderSync(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
