#include "foundation/strings.h"
#include "http/plain_answers.h"
#include "http/url_scheme.h"
#include "protocols/dav/files/file_area_methods.h"
#include "protocols/dav/framework/client_names.h"
#include "protocols/dav/framework/dav_handlers.h"

namespace ombrelin {

HandlerReply ProcessFileRootMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!ClientPathRootMatches(command.RequestURI, "MyFiles")) return HandlerResult::NotHandled;
  if (Contains(command.RequestURI, "..") || !IsPlainClientPath(command.RequestURI)) {
    return TQ_HTTP_Response(&command, kHttpInternalError);
  }
  return ServeMethod(FileAreaMethods(), attributes, command);
}

}  // namespace ombrelin
