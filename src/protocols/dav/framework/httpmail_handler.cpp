#include "protocols/dav/framework/dav_handlers.h"
#include "protocols/dav/httpmail/httpmail_methods.h"

namespace ombrelin {

HandlerReply ProcessHTTPMailMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!command.Resource.HasAccess()) return HandlerResult::LoginRequired;
  if (command.HasMethod("OPTIONS")) {
    command.CommandName = "OPTIONS";
    return DAV_HTTPMsgOPTIONS(attributes, command);
  }
  if (!HTTPMail_IsHTTPMailRequest(command.RequestURI)) return HandlerResult::NotHandled;
  return ServeMethod(HTTPMailMethods(), attributes, command);
}

}  // namespace ombrelin
