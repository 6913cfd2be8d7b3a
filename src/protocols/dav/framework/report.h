// REPORT: the principal searches, and the reports of the collections that hand them on.
#pragma once

#include <optional>
#include <string_view>

#include "http/handler.h"
#include "http/request_attributes.h"
#include "protocols/dav/properties/multistatus.h"

namespace ombrelin {

/// One report of a collection. It writes its responses into `answer`, which the dispatcher then sends with 207;
/// or it gives an answer of its own (a 403, a 404).
struct DavReport {
  QueryType Query;
  std::optional<HandlerReply> (*Write)(Multistatus& answer);
};

/// The REPORT of the principal, root, CalDAV and GroupDAV handlers. NotHandled outside their URLs; Forbidden (403)
/// for a body that is no XML, or a calendar report outside a calendar. Dumps the transaction.
HandlerReply CalDAV_HTTPMsgREPORT(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
