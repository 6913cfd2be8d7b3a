// Calendars published under "/calendars": files that a client uploads under a name of its own and reads back, and
// calendars uploaded to be imported. The CalDAV PUT and GET hand such requests here.
#pragma once

#include <optional>

#include "http/handler.h"

namespace ombrelin {

/// Whether a PUT or GET is WebCal's: the URI begins with "/calendars", or a GET's body holds two events.
bool IsCalendar(const MESSAGECOMMANDPACK& command);

/// A WebCal PUT. With a name, stores the body as that published file of the resource's calendar folder; without one,
/// imports its events there (and its tasks into "/Tasks" when they are kept). 201, or 500 when nothing was stored.
HandlerReply WEBCAL_HTTPMsgPUT(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// A WebCal GET of a published file: the file as "text/calendar", or 404 with the services page, which a URL that
/// names neither a file nor the whole calendar gets too. Nothing for the whole calendar: that is the caller's to send.
std::optional<HandlerReply> WEBCAL_HTTPMsgGET(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

/// Calendars never publish their tasks beside their events.
constexpr bool PublishDualContentInCalendars() { return false; }

}  // namespace ombrelin
