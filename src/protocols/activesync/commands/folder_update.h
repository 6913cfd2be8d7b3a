// FolderUpdate: a device renames or moves a folder.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

HandlerResult AS_Cmd_FolderUpdate(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
