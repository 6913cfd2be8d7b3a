// GET and HEAD of a message file.
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "protocols/dav/framework/send_file.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/message_request.h"

namespace ombrelin {

HandlerReply HTTPMsgGET(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const auto request = GetMessageRequest(command);
  // A refused name has no path, and so is not found.
  const std::string path = request && !request->Folder.empty() ? request->Path() : std::string();
  const HttpResponse response = HTTPRESPONSE_SENDFILE(command, {.Path = path,
                                                                .EntityTag = command.ItemData.ItemId,
                                                                .ContentType = "message/rfc822",
                                                                .HeadersOnly = command.HasMethod("HEAD")});
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
