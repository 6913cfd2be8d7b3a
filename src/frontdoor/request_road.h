// The road of one request, from its raw text to its answer.
#pragma once

#include <string_view>

#include "http/handler.h"
#include "ombrelin/ombrelin.h"

namespace ombrelin {

/// Answers a request, starting the library first if need be. `handler` and `connection` may be null. An error on the
/// way is logged and answered with a 500; only running out of memory for that answer throws.
HandlerReply ProcessHTTPMessageFromCPP(std::string_view request, EventResponseHandler handler,
                                       const OmbrelinConnection* connection);

/// Checks the login of a request's header block (the request line and the header lines) before its body comes.
/// Unclaimed when the body may follow; otherwise the answer to send in its place: an early answer, a challenge, or
/// 413 for a caller that no login vouches for. Errors are handled as above.
HandlerReply CheckHTTPLoginFromCPP(std::string_view header, const OmbrelinConnection* connection);

}  // namespace ombrelin
