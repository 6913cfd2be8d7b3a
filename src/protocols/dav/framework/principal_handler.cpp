/*
 * Serves PROPFIND and REPORT on principal URLs by passing a table of the two methods to
 * ServeMethod.
 */
#include "protocols/dav/framework/dav_handlers.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/framework/propfind.h"
#include "protocols/dav/framework/report.h"

namespace ombrelin {
namespace {

using enum MethodEffect;

constexpr DavMethod kPrincipalMethods[] = {
    {"PROPFIND", Reads, CalDAV_HTTPMsgPROPFIND},
    {"REPORT", Reads, CalDAV_HTTPMsgREPORT},
};

}  // namespace

HandlerReply ProcessPrincipalMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  // Either flag is enough; without one the request is handed back as NotHandled before the method
  // is looked at.
  if (!attributes.IsAuthorizedPrincipal && !attributes.IsPrincipalCollection) return HandlerResult::NotHandled;
  return ServeMethod(kPrincipalMethods, attributes, command);
}

}  // namespace ombrelin
