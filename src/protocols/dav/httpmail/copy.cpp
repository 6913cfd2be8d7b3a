// COPY of one message into another folder, replacing a file of the same name there.
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "platform/process.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "protocols/dav/httpmail/message_request.h"
#include "protocols/dav/httpmail/message_transfer.h"

namespace ombrelin {

HandlerReply HTTPMsgCOPY(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const auto request = GetMessageRequest(command);
  const auto destination = GetDestinationFolder(command);
  std::string_view status = kHttpCreated;
  if (!command.Header("Destination")) {
    WriteStandardOutput("No Destination Folder Specified in header\r\n");
    status = kHttpBadRequest;
  } else if (!request || request->Folder.empty() || request->MessageId.empty() || !destination) {
    status = kHttpForbidden;
  } else if (!TransferMessage(command, request->Folder, *destination, request->MessageId, TransferKind::Copy)) {
    status = "HTTP/1.1 423 Locked";
  }
  const HttpResponse response = DavResponse(command, status, {}, "text/html");
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
