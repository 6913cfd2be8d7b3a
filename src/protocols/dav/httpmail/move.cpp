// MOVE of one message into another folder.
#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "platform/process.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/httpmail_urls.h"
#include "protocols/dav/httpmail/message_request.h"
#include "protocols/dav/httpmail/message_transfer.h"

namespace ombrelin {

HandlerReply HTTPMsgMOVE(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const auto request = GetMessageRequest(command);
  const auto destination = GetDestinationFolder(command);
  std::string status;
  if (!command.Header("Destination")) {
    WriteStandardOutput("No Destinaton Folder Specified in header\r\n");
    status = kHttpBadRequest;
  } else if (!request || request->Folder.empty() || request->MessageId.empty() || !destination) {
    status = kHttpForbidden;
  } else if (const FileStatus moved =
                 TransferMessage(command, request->Folder, *destination, request->MessageId, TransferKind::Move);
             !moved) {
    status = Concat("HTTP/1.1 423 ", DescribeFileError(moved.Error()));
  } else {
    status = kHttpCreated;
  }
  const HttpResponse response = DavResponse(command, status, {}, "text/html");
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
