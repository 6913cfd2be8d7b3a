#include "foundation/strings.h"
#include "http/plain_answers.h"
#include "http/url_scheme.h"
#include "protocols/dav/files/file_area_methods.h"
#include "protocols/dav/framework/client_names.h"
#include "protocols/dav/framework/dav_handlers.h"

namespace ombrelin {
namespace {

// A name that no file can have, such as one with an encoded "/", is the client's mistake, not the server's.
bool IsRefusedPath(std::string_view uri) { return Contains(uri, "..") || !IsPlainClientPath(uri); }

}  // namespace

HandlerReply ProcessFileRootMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!ClientPathRootMatches(command.RequestURI, "MyFiles")) return HandlerResult::NotHandled;
  if (IsRefusedPath(command.RequestURI)) return TQ_HTTP_Response(&command, kHttpForbidden);
  return ServeMethod(FileAreaMethods(), attributes, command);
}

std::unique_ptr<ArrivingBody> TakeFileRootBody(const MESSAGECOMMANDPACK& command) {
  if (!ClientPathRootMatches(command.RequestURI, "MyFiles") || IsRefusedPath(command.RequestURI)) return nullptr;
  if (!command.HasMethod("PUT") || !command.Resource.HasFullAccess()) return nullptr;
  return DAV_BeginPUT(command);
}

}  // namespace ombrelin
