/*
 * Serves HTTPMail requests after checking access, the URI and the public store's rights, in that
 * order.
 */
#include "http/plain_answers.h"
#include "protocols/dav/framework/dav_handlers.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/public_store_rights.h"

namespace ombrelin {

HandlerReply ProcessHTTPMailMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!command.Resource.HasAccess()) return HandlerResult::LoginRequired;
  // OPTIONS comes before the URI test, so it is answered for any URI, and must set CommandName
  // itself because ServeMethod is bypassed.
  if (command.HasMethod("OPTIONS")) {
    command.CommandName = "OPTIONS";
    return DAV_HTTPMsgOPTIONS(attributes, command);
  }
  if (!HTTPMail_IsHTTPMailRequest(command.RequestURI)) return HandlerResult::NotHandled;
  if (!ApplyPublicStoreRights(command)) return LoggedReply(command, HTTPMsgGENERIC(command, kHttpForbidden));
  return ServeMethod(HTTPMailMethods(), attributes, command);
}

}  // namespace ombrelin
