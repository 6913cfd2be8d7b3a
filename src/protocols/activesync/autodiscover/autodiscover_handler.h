// Autodiscover: a client posts an e-mail address and is told the server's settings for it.
#pragma once

#include "http/handler.h"

namespace ombrelin {

/// Serves GET and POST under "/Autodiscover", and for any URL of a host called "autodiscover.*".
HandlerReply AutoDiscover_ProcessMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
