#include "protocols/dav/framework/methods.h"

#include "http/logs/activity_log.h"
#include "http/plain_answers.h"

namespace ombrelin {

HandlerReply ServeMethod(std::span<const DavMethod> methods, const RequestAttributes& attributes,
                         MESSAGECOMMANDPACK& command) {
  for (const DavMethod& method : methods) {
    if (!command.HasMethod(method.Name)) continue;
    command.CommandName = method.Name;
    if (method.Effect == MethodEffect::Changes) {
      if (!command.Resource.HasFullAccess()) return HandlerResult::LoginRequired;
      if (!command.IsBodyComplete()) return LoggedReply(command, HTTPMsgGENERIC(command, kHttpBadRequest));
    }
    return method.Serve(attributes, command);
  }
  return HandlerResult::NotHandled;
}

std::string_view RemovalStatus(Removal removal) {
  switch (removal) {
    case Removal::Deleted:
      return kHttpDeleted;
    case Removal::NotFound:
      return kHttpNotFound;
    case Removal::Refused:
      return kHttpPreconditionFailed;
    case Removal::Failed:
      break;
  }
  return kHttpInternalError;
}

HttpResponse DavResponse(const MESSAGECOMMANDPACK& command, std::string_view status_line, std::string body,
                         std::string_view content_type) {
  HttpResponse response(status_line);
  response.StandardHeaders(command)
      .ConnectionClose()
      .Body(std::move(body))
      .Header("Content-Type", content_type)
      .Header("X-Dav-Error", "200 No error");
  return response;
}

HandlerReply HTTPMsgLOCK(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  return TQ_HTTP_Response(&command, "HTTP/1.1 501 Disabled\r\n");
}

HandlerReply HTTPMsgUNLOCK(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  return TQ_HTTP_Response(&command, "HTTP/1.1 204 No Content\r\n");
}

HandlerReply HTTPMsgACL(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  return TQ_HTTP_Response(&command, kHttpOk);
}

HandlerReply DAV_HTTPMsgOPTIONS(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  return HTTPMsgOPTIONS(attributes, command);
}

}  // namespace ombrelin
