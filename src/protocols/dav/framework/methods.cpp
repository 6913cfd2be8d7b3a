/*
 * Picks the operation for a request from a handler's table and builds the answers that DAV
 * operations share. ServeMethod checks access and body according to the method's effect before
 * calling it, so an operation in the table can rely on both. The error and removal answers are
 * built on DavResponse and so carry the same headers.
 */
#include "protocols/dav/framework/methods.h"

#include "foundation/strings.h"
#include "foundation/xml_writer.h"
#include "http/logs/activity_log.h"
#include "http/plain_answers.h"
#include "protocols/dav/properties/dav_namespaces.h"

namespace ombrelin {

HandlerReply ServeMethod(std::span<const DavMethod> methods, const RequestAttributes& attributes,
                         MESSAGECOMMANDPACK& command) {
  for (const DavMethod& method : methods) {
    if (!command.HasMethod(method.Name)) continue;
    // Named before the checks, so that a refused request is also recorded under its method.
    command.CommandName = method.Name;
    // Access is tested before the body, so a caller without it gets LoginRequired even when the
    // body is cut short.
    if (method.Effect == MethodEffect::Changes && !command.Resource.HasFullAccess()) {
      return HandlerResult::LoginRequired;
    }
    if (method.Effect != MethodEffect::Reads && !command.IsBodyComplete()) {
      return LoggedReply(command, HTTPMsgGENERIC(command, kHttpBadRequest));
    }
    return method.Serve(attributes, command);
  }
  return HandlerResult::NotHandled;
}

HttpResponse RemovalResponse(const MESSAGECOMMANDPACK& command, Removal removal) {
  switch (removal) {
    case Removal::Deleted:
      return DavResponse(command, kHttpDeleted);
    case Removal::NotFound:
      return DavResponse(command, kHttpNotFound);
    case Removal::Refused:
      return DavResponse(command, kHttpPreconditionFailed);
    case Removal::Busy:
      return FolderBusy(command);
    case Removal::Failed:
      // Leaves the switch for the 500 below, which also covers a value outside the enumeration.
      break;
  }
  return DavResponse(command, kHttpInternalError);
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

HttpResponse DavErrorResponse(const MESSAGECOMMANDPACK& command, std::string_view status_line, std::string_view prefix,
                              std::string_view namespace_uri, std::string_view condition, std::string_view href) {
  XmlWriter xml;
  xml.Markup("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  xml.Open("D:error").Attribute("xmlns:D", kDavNamespace);
  // "D" is already bound on the root element, and declaring it twice would make the XML malformed.
  if (prefix != "D") xml.Attribute(Concat("xmlns:", prefix), namespace_uri);
  if (href.empty()) {
    xml.Empty(Concat(prefix, ":", condition));
  } else {
    xml.Open(Concat(prefix, ":", condition)).Element("D:href", href).Close();
  }
  xml.Close();
  return DavResponse(command, status_line, xml.Finish(), "text/xml; charset=utf-8");
}

HandlerReply HTTPMsgLOCK(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  // LOCK does not pass through LoggedReply, so it adds its own line to the activity log.
  AddToActivityLogFile(command);
  return TQ_HTTP_Response(&command, "HTTP/1.1 501 Disabled\r\n");
}

HandlerReply HTTPMsgUNLOCK(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  return TQ_HTTP_Response(&command, "HTTP/1.1 204 No Content\r\n");
}

HandlerReply HTTPMsgACL(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  // A reader may not even seem to change who may do what; being told to log in again would not help them.
  return TQ_HTTP_Response(&command, command.Resource.HasFullAccess() ? kHttpOk : kHttpForbidden);
}

HandlerReply DAV_HTTPMsgOPTIONS(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  return HTTPMsgOPTIONS(attributes, command);
}

}  // namespace ombrelin
