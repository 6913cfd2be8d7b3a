#include "foundation/strings.h"
#include "http/plain_answers.h"
#include "http/url_scheme.h"
#include "protocols/dav/files/file_area_methods.h"
#include "protocols/dav/framework/client_names.h"
#include "protocols/dav/framework/dav_handlers.h"

namespace ombrelin {

HandlerReply ProcessFileRootMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!ClientPathRootMatches(command.RequestURI, "MyFiles")) return HandlerResult::NotHandled;
  // A name that no file can have, such as one with an encoded "/", is the client's mistake, not the server's.
  if (Contains(command.RequestURI, "..") || !IsPlainClientPath(command.RequestURI)) {
    return TQ_HTTP_Response(&command, kHttpForbidden);
  }
  return ServeMethod(FileAreaMethods(), attributes, command);
}

}  // namespace ombrelin
