#include "protocols/dav/framework/dav_handlers.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/framework/propfind.h"
#include "protocols/dav/framework/report.h"

namespace ombrelin {
namespace {

using enum MethodEffect;

constexpr DavMethod kRootMethods[] = {
    {"PROPFIND", Reads, CalDAV_HTTPMsgPROPFIND},
    {"REPORT", Reads, CalDAV_HTTPMsgREPORT},
    {"OPTIONS", Reads, DAV_HTTPMsgOPTIONS},
};

}  // namespace

HandlerReply DAV_ProcessRootRequst(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!command.Resource.HasAccess()) return HandlerResult::LoginRequired;
  if (!attributes.IsDAVRoot) return HandlerResult::NotHandled;
  return ServeMethod(kRootMethods, attributes, command);
}

HandlerReply DAV_ProcessGuestRootRequest(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  // A user's principal and homes are that user's account: a stranger who is shown them would take an empty listing
  // for an empty account, and a client that logs in only when challenged would never be asked to. Only the bare root
  // tells a stranger where to log in.
  if (attributes.IsFullyQualifiedRoot || attributes.IsDAVCalendarsRoot || attributes.IsDAVAddressBooksRoot ||
      attributes.IsCalendarPath || attributes.IsContactsPath) {
    return HandlerResult::NotHandled;
  }
  constexpr DavMethod kGuestMethods[] = {{"PROPFIND", Reads, CalDAV_HTTPMsgPROPFIND}};
  return ServeMethod(kGuestMethods, attributes, command);
}

}  // namespace ombrelin
