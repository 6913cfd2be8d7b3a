#include "foundation/strings.h"
#include "http/configuration.h"
#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/framework/client_names.h"
#include "protocols/dav/framework/dav_handlers.h"

namespace ombrelin {
namespace {

bool IsCardDAVRequest(const RequestAttributes& attributes) {
  return attributes.IsDAVAddressBooksRoot || attributes.IsContactsPath || attributes.IsContactsRoot ||
         attributes.IsContact;
}

}  // namespace

HandlerReply ProcessCardDAVMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (StartsWithNoCase(command.RequestURI, "/directory/")) return HandlerResult::NotImplemented;
  if (!IsCardDAVRequest(attributes)) return HandlerResult::NotHandled;
  if (!CardDAVStatus()) return HandlerResult::LoginRequired;
  if (!IsPlainClientPath(command.RequestURI)) return HandlerResult::Failed;
  return ServeMethod(CardDAVMethods(), attributes, command);
}

}  // namespace ombrelin
