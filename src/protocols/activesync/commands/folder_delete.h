// FolderDelete: a device deletes a folder with all that is in it.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

HandlerResult AS_Cmd_FolderDelete(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
