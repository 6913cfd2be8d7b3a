// One SyncML message: decode, parse, answer the header, process the body, and write the HTTP answer.
#pragma once

#include "http/handler.h"

namespace ombrelin {

/// The answer to one POST. A body that is not XML, or not a SyncML message, gets 400.
HandlerReply SyncML_MsgPOST(MESSAGECOMMANDPACK& command);

/// The header lines of every SyncML answer up to, not including, its Content-Type.
void HTTPAppendSyncMLStandardHeaders(const MESSAGECOMMANDPACK& command, HttpResponse& response);

}  // namespace ombrelin
