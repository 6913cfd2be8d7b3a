// FolderCreate: a device makes a folder.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

HandlerResult AS_Cmd_FolderCreate(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
