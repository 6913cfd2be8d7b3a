/*
 * Takes a logged-in request through the checks that come before any command and then hands it on
 * by method. A request that is not ActiveSync, has ".." in its URI or comes from a device over its
 * connection limit is answered before its method is looked at. OPTIONS gets its whole answer here,
 * from headers alone. POST has its body decoded first and then goes to the command dispatch, whose
 * result decides whether an answer goes out now or is held back under an event id.
 */
#include "protocols/activesync/activesync_handler.h"

#include "foundation/strings.h"
#include "http/logs/connection_status.h"
#include "http/plain_answers.h"
#include "http/reloadable_settings.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/device/device_cache_manager.h"
#include "protocols/activesync/device/device_record.h"
#include "protocols/activesync/device/policy.h"
#include "protocols/activesync/dispatch.h"
#include "protocols/activesync/push/event_response.h"
#include "protocols/activesync/request_dumps.h"

namespace ombrelin {
namespace {

constexpr std::size_t kMaxLoggedDeviceIdLength = 255;

HandlerReply AS_MsgOPTIONS(AS_HTTPResponse& response) {
  AS_RecordDeviceSettings(response.Request);
  response.Headers.ContentType = "application/octet-stream";
  HandlerReply reply = AS_AppendStandardHeaders(kHttpOk, response.Headers, {})
                           .Header("Cache-Control", "private")
                           .Header("MS-ASProtocolVersions", AS_MS_ASProtocolVersions())
                           .Header("MS-ASProtocolCommands", GetSupportedProtocolCommands())
                           .Header("Allow", "OPTIONS,POST")
                           .Header("Public", "OPTIONS,POST")
                           .Header("X-Powered-By", "Tessaroute");
  DumpFile(response.Request, "-Response.TXT", reply.Text);
  return reply;
}

HandlerReply ServePost(AS_HTTPResponse& response, MESSAGECOMMANDPACK& command) {
  AS_HTTPRequest& request = response.Request;
  if (command.SessionConnection != nullptr && ProfileUserTransactions()) {
    Service_ConnectionWeightedTransaction(InboundclientsStatus(), *command.SessionConnection);
  }
  // The completeness test comes first, so a body that was cut short is never decoded.
  const bool decoded = command.IsBodyComplete() && request.ApplyCodePage(command.Body);
  // Dumped before the result is looked at, so that a body that fails to decode is on record too.
  DumpRawBody(request, command.Body);
  if (!decoded) {
    DumpRefusal(request, "Invalid WBXML request");
    return HandlerResult::Failed;
  }

  command.CommandName = "POST";
  const HandlerResult result = AS_MsgPOST(response);
  // No answer exists yet: the caller gets the event id in place of a text. Any other result but
  // NotHandled, failures included, is made into an answer by `ProcessPostResponse`.
  if (result == HandlerResult::Pending) return {result, response.EventId};
  if (result == HandlerResult::NotHandled) return result;
  return response.ProcessPostResponse(result);
}

}  // namespace

void Initialize_ActiveSync() {
  ActiveSyncCodePages();
  AS_PolicyManager::Load();
}

void UnInitialize_ActiveSync() {
  AS_EventResponseManager::EventResponseManager().Clear();
  DeviceCacheManager::Cache().Clear();
}

HandlerReply AS_ProcessMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!attributes.IsActiveSync || !ActiveSyncEnabled()) return HandlerResult::NotHandled;
  if (Contains(command.RequestURI, "..")) return TQ_HTTP_Response(&command, kHttpInternalError);

  const auto response = std::make_shared<AS_HTTPResponse>(command);
  const AS_HTTPRequest& request = response->Request;
  // Only this copy for the log is cut to 255 characters; the request keeps the whole id.
  command.DeviceText = request.Identity.DeviceId.substr(0, kMaxLoggedDeviceIdLength);

  // Held until this function returns, so it spans all of `ServePost`, but not the wait of an
  // answer that is pending.
  const DeviceConnection connection(request.Device());
  if (!connection.IsAllowed()) {
    DumpRefusal(request, "too many requests. Device Connection Limit has been reached");
    return TQ_HTTP_Response(nullptr, "HTTP/1.1 503 Service unavailable\r\n");
  }
  if (command.HasMethod("POST")) return ServePost(*response, command);
  if (command.HasMethod("OPTIONS")) {
    command.CommandName = "OPTIONS";
    return AS_MsgOPTIONS(*response);
  }
  if (command.HasMethod("GET")) {
    command.CommandName = "GET";
    // GET is known but refused, and is named for the log; methods not listed here end as
    // NotHandled, with no name set.
    return HandlerResult::NotSupported;
  }
  return HandlerResult::NotHandled;
}

}  // namespace ombrelin
