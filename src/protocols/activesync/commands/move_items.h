// MoveItems: a device moves messages from one folder to another.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

/// Moves first and then answers each message: 3 when it moved, under the id that it keeps. The device's sync state of
/// the source learns of the moves, so that Sync does not report them back as deletions.
HandlerResult AS_Cmd_MoveItems(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
