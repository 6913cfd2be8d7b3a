// The answers that belong to no one protocol.
#pragma once

#include <string>
#include <string_view>

#include "http/handler.h"

namespace ombrelin {

/// Writes the request's activity and W3C log lines, and passes the answer on.
HandlerReply LoggedReply(const MESSAGECOMMANDPACK& command, const HttpResponse& response);

/// A status with optional content and no content type. Without a record (null) the standard headers
/// are left out. Writes no log line.
HttpResponse TQ_HTTP_Response(const MESSAGECOMMANDPACK* command, std::string_view status_line,
                              std::string content = {});

/// A status without a body; a `location` gets a trailing slash. Writes no log line.
HttpResponse HTTPMsgGENERIC(const MESSAGECOMMANDPACK& command, std::string_view status_line,
                            std::string_view location = {});

/// 503 with "Retry-After": the folder is there, but its lock could not be had in time. Never 409 (which tells a
/// client that the folder does not exist) nor an empty listing. Writes no log line.
HttpResponse FolderBusy(const MESSAGECOMMANDPACK& command);

/// 403 with an empty multistatus; logged.
HandlerReply HTTP_FORBIDDEN(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command);

/// 400 with an empty multistatus; logged.
HandlerReply HTTPMsgUNKNOWN(const MESSAGECOMMANDPACK& command);

/// The methods and DAV classes of the URL; logged.
HandlerReply HTTPMsgOPTIONS(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command);

/// A multistatus document without responses, which declares the HTTPMail namespaces.
std::string EmptyMultistatus();

}  // namespace ombrelin
