// The CalDAV methods, and what CalDAV adds to the property engine and to REPORT.
#pragma once

#include <span>

#include "protocols/dav/framework/methods.h"
#include "protocols/dav/framework/report.h"
#include "protocols/dav/properties/item_data.h"

namespace ombrelin {

/// The methods of ProcessCalDAVMessage, tried in this order: PROPFIND, PROPPATCH, MKCALENDAR, ACL, REPORT, GET, POST,
/// PUT, DELETE.
std::span<const DavMethod> CalDAVMethods();

/// The reports of a calendar collection: "calendar-query" and "calendar-multiget".
std::span<const DavReport> CalendarReports();

/// REPORT "free-busy-query" of a calendar: 200 with one VFREEBUSY of the busy time within its time-range, or 400
/// without a range that has a start.
HttpResponse CalDAV_FreeBusyQuery(const MESSAGECOMMANDPACK& command);

/// The "calendar-data" of appointments and tasks.
std::span<const ItemDataSource> CalendarDataSources();

/// PROPPATCH of a calendar or task list.
HandlerReply CalDAV_HTTPMsgPROPPATCH(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// MKCALENDAR: 403.
HandlerReply CalDAV_HTTPMsgMKCALENDAR(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// GET and HEAD of an item, of a whole calendar, and of a published calendar.
HandlerReply CalDAV_HTTPMsgGET(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// POST to the Outbox: free/busy requests and invitations.
HandlerReply CALDAV_HTTPMsgPOST(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// PUT of an item, of a published calendar, and of a calendar to import.
HandlerReply CalDAV_HTTPMsgPUT(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// DELETE of an item.
HandlerReply CalDAV_HTTPMsgDELETE(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
