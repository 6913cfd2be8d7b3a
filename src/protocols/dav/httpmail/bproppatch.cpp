// BPROPPATCH: sets the read flag of every message that the body lists.
#include "http/logs/activity_log.h"
#include "http/logs/w3c_log.h"
#include "http/plain_answers.h"
#include "platform/paths.h"
#include "protocols/dav/httpmail/body_hrefs.h"
#include "protocols/dav/httpmail/httpmail_methods.h"
#include "protocols/dav/httpmail/message_headers.h"
#include "protocols/dav/httpmail/message_request.h"

namespace ombrelin {

HandlerReply HTTPMsgBPROPPATCH(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  AddToActivityLogFile(command);
  const auto request = GetMessageRequest(command);
  const auto flag = GetRequestedReadFlag(command.Body);
  bool all_stored = true;
  if (flag && request && !request->Folder.empty()) {
    for (const BodyHref& href : GetBodyHrefs(command.Body)) {
      if (!href.IsValid) continue;
      command.ItemData.ItemId = href.Name;
      // A message that is not there has no flag to lose.
      const FileStatus stored = SetReadStatus(command.Postoffice, command.Mailbox, request->Folder,
                                              JoinPath(request->Directory, href.Name), *flag);
      all_stored &= stored || stored.NotFound();
    }
  }
  const HttpResponse response = all_stored ? DavResponse(command, "HTTP/1.1 201 Updated", EmptyMultistatus())
                                           : DavResponse(command, kHttpInternalError);
  W3CLogTransaction(command);
  return response;
}

}  // namespace ombrelin
