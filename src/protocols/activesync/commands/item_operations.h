// ItemOperations: a device fetches one item or attachment, or empties a folder.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

/// Each operation answers its own status; the command's is 17 after a failed or unnamed EmptyFolderContents, else that
/// of the last operation. An item whose file is gone makes the device start its sync over.
HandlerResult AS_Cmd_ItemOperations(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
