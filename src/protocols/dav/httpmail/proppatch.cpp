// PROPPATCH: sets the read flag of one message.
#include "foundation/files.h"
#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "http/plain_answers.h"
#include "protocols/dav/httpmail/body_hrefs.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/message_headers.h"
#include "protocols/dav/httpmail/message_request.h"
#include "protocols/dav/httpmail/read_marks.h"

namespace ombrelin {

HandlerReply HTTPMsgPROPPATCH(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const auto request = GetMessageRequest(command);
  const auto flag = GetRequestedReadFlag(command.Body);
  FileStatus stored;
  if (flag && request && !request->Folder.empty() && !request->MessageId.empty()) {
    stored = FileExists(request->Path()) ? SetReadStatus(command.Postoffice, command.Mailbox, request->Folder,
                                                         Concat(request->MessageId, "\r\n"), *flag != 0)
                                         : FileStatus(FileError::FileNotFound);
  }
  const HttpResponse response = stored              ? DavResponse(command, kHttpMultiStatus, EmptyMultistatus())
                                : stored.NotFound() ? DavResponse(command, kHttpNotFound)
                                                    : DavResponse(command, kHttpInternalError);
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
