#include "foundation/debug_log.h"
#include "http/configuration.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/framework/client_names.h"
#include "protocols/dav/framework/dav_handlers.h"
#include "protocols/dav/webcal/webcal.h"

namespace ombrelin {
namespace {

bool IsCalDAVRequest(const RequestAttributes& attributes) {
  return attributes.IsCalendarCollection() || attributes.IsDAVCalendarsRoot || attributes.IsCalendarPath ||
         attributes.IsDAVPath || attributes.IsTask || attributes.IsTaskCollection() || attributes.IsInbox ||
         attributes.IsOutbox || attributes.IsWebCal;
}

HandlerReply ServePublishedCalendar(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (auto reply = WEBCAL_HTTPMsgGET(attributes, command)) return std::move(*reply);
  return HandlerResult::NotHandled;
}

using enum MethodEffect;

/// What a URL under "/calendars" does before CalDAV: a GET without a name is the whole calendar, which is CalDAV's.
constexpr DavMethod kWebCalMethods[] = {
    {"PUT", Changes, WEBCAL_HTTPMsgPUT},
    {"GET", Reads, ServePublishedCalendar},
    {"HEAD", Reads, ServePublishedCalendar},
};

}  // namespace

HandlerReply ProcessCalDAVMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!IsCalDAVRequest(attributes)) return HandlerResult::NotHandled;
  if (!CalDAVStatus()) {
    DebugLog(
        "TQ-IXXXX: [%ld] A CalDAV request (%s) was received, but it is not enabled on this server. Please check "
        "settings.\r\n",
        command.ConnectionId, command.RequestURI);
    return HandlerResult::LoginRequired;
  }
  if (!IsPlainClientPath(command.RequestURI)) return HandlerResult::Failed;
  if (attributes.IsWebCal) {
    if (HandlerReply reply = ServeMethod(kWebCalMethods, attributes, command); reply.IsClaimed()) return reply;
  }
  return ServeMethod(CalDAVMethods(), attributes, command);
}

}  // namespace ombrelin
