// PROPFIND.
#pragma once

#include <functional>
#include <optional>

#include "http/handler.h"
#include "http/request_attributes.h"
#include "protocols/dav/properties/dav_entry.h"

namespace ombrelin {

/// Writes one entry into an answer, with the properties that the request asks for.
using EntryReporter = std::function<void(const DavEntry& entry)>;

/// Nothing when a PROPFIND may go on. A body that is not a propfind, or that asks in more than one way or with an
/// unknown element of its own namespace, is 400. As no walk goes below the first level, "Depth: infinity" (or no
/// Depth header) is 403 with "propfind-finite-depth" where the children are collections (`lists_collections`).
std::optional<HttpResponse> RefusePropfind(const MESSAGECOMMANDPACK& command, bool lists_collections);

/// Answers a PROPFIND with the entries that `walk` reports: 207, or 404 when it reports none, or 503 when it answers
/// false (a folder that is there could not be read now). Dumps the transaction.
/// For a handler that finds its own entries, as the file area does.
HandlerReply AnswerPropfind(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command,
                            const std::function<bool(const EntryReporter& report)>& walk);

/// The PROPFIND of the roots, principals, home-sets, calendars, task lists and address books, and of their items.
HandlerReply CalDAV_HTTPMsgPROPFIND(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
