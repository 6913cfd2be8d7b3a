// SyncML as the front door sees it: POSTs to any URL that holds "/SyncML", answered before any HTTP login, since
// the login travels inside the message.
#pragma once

#include <string_view>

#include "http/handler.h"

namespace ombrelin {

/// Whether the URI holds "/SyncML", in any case.
bool SyncMLServer_IsSyncMLRequest(std::string_view uri);

/// "SyncML Status", read once: whether the service is on.
bool SyncMLServer_GetStatus();

/// Not handled for another URL or method; a 401 while the service is off; otherwise the message's answer.
HandlerReply ProcessSyncMLMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
