#include "frontdoor/request_trace.h"

#include <algorithm>

#include "foundation/debug_log.h"
#include "foundation/strings.h"
#include "http/logs/log_text.h"

namespace ombrelin {
namespace {

constexpr size_t kExcerptLength = 200;

/// The body up to its first binary byte. That leaves out WBXML, in which a password cannot be told from other text.
std::string_view TextOf(std::string_view body) {
  const auto binary = std::ranges::find_if(body, [](char c) { return IsControl(c) && kWhiteSpace.find(c) == npos; });
  return {body.begin(), binary};
}

}  // namespace

void TraceRequest(const MESSAGECOMMANDPACK& command, bool has_connection_record) {
  if (DebugLoggingLevel() < kTraceLevel) return;
  const std::string request = WithoutCredentials(command.Headers) + WithoutSyncMLCredentials(TextOf(command.Body));
  DebugLog(has_connection_record ? "TQ-IXXXX: Process Recv=%s\n" : "TQ-IXXXX: Process Command NULL Recv=%s\n",
           request.substr(0, kExcerptLength));
  DebugLog("TQ-IXXXX: [%ld] Recv=%s\r\n", command.ConnectionId, NormalizeMessage(request));
}

}  // namespace ombrelin
