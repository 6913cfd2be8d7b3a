// GetHierarchy: the whole folder tree, for clients that are older than FolderSync.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

HandlerResult AS_Cmd_GetHierarchy(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
