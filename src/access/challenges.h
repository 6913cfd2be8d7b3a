// The 401 answers.
#pragma once

#include "http/handler.h"

namespace ombrelin {

/// Asks the client to log in with any of the allowed schemes; logged.
HandlerReply HTTPAUTH_CHALLENGE(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command);

/// Answers a client that asked how to get a bearer token; logged.
HandlerReply HTTPAUTH_NEGOTIATE(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
