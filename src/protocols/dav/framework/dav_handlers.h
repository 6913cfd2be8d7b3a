// The DAV family's entry points, in the order in which the front door's chain offers them a request. Each claims its
// URLs and serves the methods of its table; a method it does not serve leaves the request to the next one.
#pragma once

#include <memory>

#include "http/arriving_body.h"
#include "http/handler.h"

namespace ombrelin {

/// "/MyFiles" and below. A URI that holds ".." anywhere is 500.
HandlerReply ProcessFileRootMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// Before the body of a request comes: where ProcessFileRootMessage will store it as a file, the store that takes it
/// as it arrives; null for every other request, whose body comes whole.
std::unique_ptr<ArrivingBody> TakeFileRootBody(const MESSAGECOMMANDPACK& command);

/// The caller's own principal, or the principal collection: PROPFIND and REPORT.
HandlerReply ProcessPrincipalMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// The DAV root: PROPFIND, REPORT and OPTIONS. A request without access is refused (401) before the URL is looked at,
/// so that none reaches the handlers after this one.
HandlerReply DAV_ProcessRootRequst(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// A PROPFIND of a root by a client that did not log in, which is answered as for nobody.
HandlerReply DAV_ProcessGuestRootRequest(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// Address books, "/contacts" and the address list. "/directory/" is 503.
HandlerReply ProcessCardDAVMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// Calendars, task lists, the scheduling boxes, "/dav/" and WebCal. While CalDAV is off, each is 401.
HandlerReply ProcessCalDAVMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// The GroupDAV root, while GroupDAV is on: PROPFIND, REPORT and OPTIONS.
HandlerReply ProcessGroupDAVMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// OPTIONS of any URL, and the HTTPMail URLs. The last of the chain: while GroupDAV is off it claims every URL.
HandlerReply ProcessHTTPMailMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
