// Requests as the debug log shows them at its most talkative level, which is never with a secret in them.
#pragma once

#include "http/request_record.h"

namespace ombrelin {

inline constexpr int kTraceLevel = 10;

/// Logs the start of the request, and then all of it.
void TraceRequest(const MESSAGECOMMANDPACK& command, bool has_connection_record);

}  // namespace ombrelin
