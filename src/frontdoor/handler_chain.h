// The protocols, in the order in which they are offered a request.
#pragma once

#include <memory>

#include "http/arriving_body.h"
#include "http/handler.h"

namespace ombrelin {

/// Offers the request to each handler that serves its `command.Grant`, until one claims it.
HandlerReply OfferToHandlers(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// Before the body comes: the store of the handler that will take it as it arrives, which only a file's upload has;
/// null where it is to come whole.
std::unique_ptr<ArrivingBody> TakeArrivingBody(const MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
