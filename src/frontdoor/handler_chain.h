// The protocols, in the order in which they are offered a request.
#pragma once

#include "http/handler.h"

namespace ombrelin {

/// Offers the request to each handler that serves its `command.Grant`, until one claims it.
HandlerReply OfferToHandlers(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
