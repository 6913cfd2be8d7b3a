// ActiveSync as the front door sees it.
#pragma once

#include "http/handler.h"

namespace ombrelin {

/// Builds the code pages and loads the device policy. The settings must be loaded.
void Initialize_ActiveSync();

/// Forgets every device and every answer that is still held back. No request may be running.
void UnInitialize_ActiveSync();

/// Serves OPTIONS and POST under the ActiveSync root, for a request that has logged in.
HandlerReply AS_ProcessMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
