/*
 * Answers GroupDAV requests by checking access, then the URI, then handing over to a method table
 * in which every method only reads.
 */
#include "http/url_scheme.h"
#include "protocols/dav/framework/dav_handlers.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/framework/propfind.h"
#include "protocols/dav/framework/report.h"

namespace ombrelin {
namespace {

using enum MethodEffect;

constexpr DavMethod kGroupDAVMethods[] = {
    {"PROPFIND", Reads, CalDAV_HTTPMsgPROPFIND},
    {"REPORT", Reads, CalDAV_HTTPMsgREPORT},
    {"OPTIONS", Reads, DAV_HTTPMsgOPTIONS},
};

}  // namespace

HandlerReply ProcessGroupDAVMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  // Access comes before the URI test, so without it even another handler's URI gets LoginRequired.
  if (!command.Resource.HasAccess()) return HandlerResult::LoginRequired;
  if (!GroupDAV_IsRequest(command.RequestURI)) return HandlerResult::NotHandled;
  return ServeMethod(kGroupDAVMethods, attributes, command);
}

}  // namespace ombrelin
