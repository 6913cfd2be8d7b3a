// MeetingResponse: a device accepts, tentatively accepts or declines a meeting request that came as mail.
#pragma once

#include "protocols/activesync/response.h"

namespace ombrelin {

/// An acceptance stores the request's event in "/Calendar", or updates the one with its UID, with the answer as its
/// busy status. A decline changes nothing. Only the first request is answered.
HandlerResult AS_Cmd_MeetingResponse(AS_HTTPRequest& request, AS_HTTPResponse& response);

}  // namespace ombrelin
