// How a DAV handler hands a request to the operation for its method, and the answers that several operations share.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "http/handler.h"
#include "http/request_attributes.h"

namespace ombrelin {

inline constexpr std::string_view kHttpDeleted = "HTTP/1.1 204 Deleted\r\n";
/// A PUT that replaced an item. Clients take 201 and 204 alone for success.
inline constexpr std::string_view kHttpReplaced = "HTTP/1.1 204 No Content\r\n";
inline constexpr std::string_view kHttpPreconditionFailed = "HTTP/1.1 412 Precondition Failed\r\n";

/// What became of a DELETE of one item.
enum class Removal {
  Deleted,
  NotFound,
  Refused,  ///< "If-Match:" named another version
  Failed,   ///< the store could not be changed
  Busy,     ///< the folder is there, but could not be read or locked now
};

/// The answer to each: 204, 404, 412, 500, and 503 with "Retry-After".
HttpResponse RemovalResponse(const MESSAGECOMMANDPACK& command, Removal removal);

/// What a method does to the resource. Changing it takes full access; changing the caller's own settings for it
/// takes only the access that reading it does.
enum class MethodEffect { Reads, Changes, ChangesOwnSettings };

/// One line of a handler's table of methods.
struct DavMethod {
  std::string_view Name;
  MethodEffect Effect;
  HandlerReply (*Serve)(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);
};

/// Runs the first method that the request line begins with, after naming it in the record. NotHandled when there is
/// none. One that changes data is refused without full access (LoginRequired); it and one that changes the caller's
/// own settings are refused with a body that is shorter than announced (400).
HandlerReply ServeMethod(std::span<const DavMethod> methods, const RequestAttributes& attributes,
                         MESSAGECOMMANDPACK& command);

/// A status, the standard headers, "Connection: close", the XML body (which may be empty) with its length, the
/// content type and "X-Dav-Error".
HttpResponse DavResponse(const MESSAGECOMMANDPACK& command, std::string_view status_line, std::string body = {},
                         std::string_view content_type = "text/xml");

/// A refusal that names the condition that failed, as the body `<D:error><P:condition/></D:error>`, where P is
/// `prefix` bound to `namespace_uri`. With an `href`, the condition holds it as `<D:href>`.
HttpResponse DavErrorResponse(const MESSAGECOMMANDPACK& command, std::string_view status_line, std::string_view prefix,
                              std::string_view namespace_uri, std::string_view condition, std::string_view href = {});

/// LOCK: locking is switched off, so 501.
HandlerReply HTTPMsgLOCK(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// UNLOCK: there is nothing to release, so 204.
HandlerReply HTTPMsgUNLOCK(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// ACL: accepted with 200, and without effect; 403 without full access.
HandlerReply HTTPMsgACL(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// OPTIONS, in the form that a table of methods takes.
HandlerReply DAV_HTTPMsgOPTIONS(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
